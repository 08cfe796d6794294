#include "app/run_end.h"

#include "app/velnora_bootstrap.h"
#include "core/storage/local_database.h"

#include <cstdio>

namespace velnora {

int finishRun(int status, VelnoraBootstrap &window, LocalDatabase &database, std::chrono::milliseconds limit)
{
    // What the root view's work in flight uses is kept from here on, while that work finishes.
    ExitWork::instance().beginEnd();
    window.endRun();
    const QStringList cut = ExitWork::instance().drain(limit);
    if (!cut.isEmpty()) {
        std::fprintf(stderr, "VELNORA ended before this work was done: %s\n",
                     cut.join(QStringLiteral("; ")).toUtf8().constData());
    }
    // After a cut, a statement still on the worker is not waited for: the connection stays.
    if (!database.close(cut.isEmpty() ? -1 : 0))
        std::fprintf(stderr, "VELNORA ended with local database statements still running.\n");
    return status;
}

} // namespace velnora
