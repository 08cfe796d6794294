// Start-up time to the first painted frame: the panel's sign-in page beside a bare Qt Widgets
// window, both under the offscreen platform, alternating, 20 runs each (after one warm-up run).
// Prints both medians and their ratio. Run: velnora_startup_bench [RUNS | --small]
#include "bench_arguments.h"
#include "bench_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from starting `program` to its "frame" line; -1 when it failed.
double timeToFrame(const QString &program, const QProcessEnvironment &environment)
{
    // Runs the program once. The clock covers process creation, loading and everything up to the
    // arrival of the line through the pipe.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    // Output is collected because the line may arrive in pieces. The 30 seconds apply to each
    // wait, and the wait also fails when the program cannot start or ends without further output.
    while (!output.contains("frame\n")) {
        if (!process.waitForReadyRead(30000))
            break;
        output += process.readAllStandardOutput();
    }
    // Read before waiting for the exit, so the shutdown is not counted.
    const double elapsed = clock.nsecsElapsed() / 1e6;
    process.waitForFinished(5000);
    // A probe still running 5 seconds later is killed and waited for, so it cannot disturb the
    // next measurement.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return output.contains("frame\n") ? elapsed : -1;
}

// Takes a copy to sort and needs at least one value. For 4, 1, 3, 2 it averages 2 and 3 to 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = velnora::bench::positionalArguments();
    // A small run wins over a given number. Text that is not a number converts to 0 and is raised
    // to 1, as is a negative count, so the medians always have a value.
    const int runs = velnora::bench::smallRun() ? 1 : arguments.isEmpty() ? 20 : std::max(1, arguments.first().toInt());
    // The probes are looked for beside this executable, whatever the current directory is.
    const QDir here(QCoreApplication::applicationDirPath());
    const QString panel = here.filePath(QStringLiteral("velnora_panel_probe"));
    const QString bare = here.filePath(QStringLiteral("velnora_bare_probe"));

    // A user of its own: no stored session (the sign-in page), no session bus.
    QTemporaryDir home;
    // The rest of the environment is inherited. All runs share the one temporary home, so files
    // written by the warm-up are there for the measured runs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("roaming")));
    environment.insert(QStringLiteral("LOCALAPPDATA"), home.filePath(QStringLiteral("local")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    // The warm-up times are dropped. This pass also finds a missing or failing probe before the
    // long series starts.
    if (timeToFrame(bare, environment) < 0 || timeToFrame(panel, environment) < 0) {
        std::fprintf(stderr, "a probe did not paint its first frame\n");
        return 1;
    }
    std::vector<double> bareTimes;
    std::vector<double> panelTimes;
    // Taking the two in turn lets a slow phase of the machine affect both medians alike.
    for (int i = 0; i < runs; ++i) {
        const double b = timeToFrame(bare, environment);
        const double p = timeToFrame(panel, environment);
        if (b < 0 || p < 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        bareTimes.push_back(b);
        panelTimes.push_back(p);
    }
    const double bareMedian = median(bareTimes);
    const double panelMedian = median(panelTimes);
    std::printf("runs: %d\nbare window median: %.1f ms\npanel sign-in median: %.1f ms\nratio: %.2f\n", runs,
                bareMedian, panelMedian, panelMedian / bareMedian);
    velnora::bench::printResult("bare window", "median", bareMedian);
    velnora::bench::printResult("panel sign-in", "median", panelMedian);
    return 0;
}
