#include "app/velnora_application.h"
#include "core/platform/process_end.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Never destroyed: its destructor waits for the global thread pool without a limit, where a
    // print submission that hangs would hold the end for ever. When runApplication returns, the
    // work that must finish has finished or been cut at its limit.
    QApplication application(argc, argv);
    velnora::endProcess(velnora::runApplication(application));
}
