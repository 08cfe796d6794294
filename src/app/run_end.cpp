#include "app/run_end.h"

#include "app/velnora_bootstrap.h"
#include "core/platform/process_end.h"
#include "core/storage/local_database.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velnora {

namespace {

int signalPipe[2] = {-1, -1};

void reportCut(const QStringList &cut)
{
    if (!cut.isEmpty()) {
        std::fprintf(stderr, "VELNORA ended before this work was done: %s\n",
                     cut.join(QStringLiteral("; ")).toUtf8().constData());
    }
}

void onEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1); // full: one is waiting already
    errno = saved;
}

// The pipe's read end, or -1 when there is none (the signals then keep their default action).
int handleEndSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "VELNORA cannot watch for end signals: %s\n", std::strerror(errno));
        return -1;
    }
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return signalPipe[0];
}

} // namespace

int finishRun(int status, VelnoraBootstrap &window, LocalDatabase &database, std::chrono::milliseconds limit)
{
    // What the root view's work in flight uses is kept from here on, while that work finishes.
    ExitWork::instance().beginEnd();
    window.endRun();
    const QStringList cut = ExitWork::instance().drain(limit);
    reportCut(cut);
    // After a cut, a statement still on the worker is not waited for: the connection stays.
    if (!database.close(cut.isEmpty() ? -1 : 0))
        std::fprintf(stderr, "VELNORA ended with local database statements still running.\n");
    return status;
}

void endRunOnSignals(VelnoraBootstrap &window)
{
    static const int readEnd = handleEndSignals();
    if (readEnd < 0)
        return;
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        ExitWork &work = ExitWork::instance();
        if (work.endHasBegun()) {
            // Asked again: the process ends now, and whatever is left is cut.
            reportCut(work.pending());
            endProcess(0);
        }
        work.beginEnd();
        // As the window's close button does; the loop then ends, and finishRun follows.
        if (window.isVisible())
            window.close();
        else
            QCoreApplication::quit();
    });
}

} // namespace velnora
