#pragma once

#include "core/async/exit_work.h"

#include <chrono>

namespace velnora {

class LocalDatabase;
class VelnoraBootstrap;

// What follows the end of the application's loop, whatever ended it (the window closed, a
// sign-out and then a close, the update hand-off, a signal): the window goes at once and its
// root view is disposed; the work that must finish gets up to `limit`, and what was cut then is
// reported on standard error; the local database is closed once nothing uses it any more.
// Returns `status`. The caller then ends the process through endProcess without destroying the
// application, whose destructor would wait for the global thread pool without a limit.
int finishRun(int status, VelnoraBootstrap &window, LocalDatabase &database,
              std::chrono::milliseconds limit = ExitWork::drainLimit);

// From now on SIGTERM, SIGINT and SIGHUP (a shutdown, the desktop session ending, kill, Ctrl+C)
// end the run as closing `window` does, and finishRun does the rest. Once the end has begun (that
// close's drain, or an earlier signal) one of them ends the process at once through endProcess,
// with what was cut reported. The handler only writes to a pipe; the rest runs on this thread.
void endRunOnSignals(VelnoraBootstrap &window);

} // namespace velnora
