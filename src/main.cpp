#include "app/velnora_application.h"
#include "core/platform/process_end.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    int status = 0;
    {
        QApplication application(argc, argv);
        status = velnora::runApplication(application);
    }
    velnora::endProcess(status);
}
