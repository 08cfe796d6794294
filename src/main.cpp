#include "app/velnora_application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return velnora::runApplication(application);
}
