// A stand-in for an installed panel: hands a package to the updater and is ended by it.
// Without arguments it only records that it ran (the restored version after a failed update).
#include "core/platform/process_end.h"
#include "core/update/update_exception.h"
#include "core/update/update_installer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace velnora;

namespace {

// As the panel's: a hand-off ends the application's loop with 0; a failure ends it here.
QCoro::Task<void> handOff(UpdateInstaller &installer, UpdateInfo release, QString package, bool rollback)
{
    try {
        co_await installer.launch(std::move(release), std::move(package), rollback);
    } catch (const UpdateException &failure) {
        std::fprintf(stderr, "%s\n", failure.message.toUtf8().constData());
        QCoreApplication::exit(3);
    } catch (...) {
        QCoreApplication::exit(4);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4) {
        QFile ran(qEnvironmentVariable("VELNORA_TEST_RAN_FILE"));
        if (ran.open(QIODevice::Append))
            ran.write("ran previous\n");
        return 0;
    }
    UpdateInfo release;
    release.version = AppVersion::parse(arguments.at(3));
    release.sha256 = arguments.at(2);
    UpdateInstaller installer;
    QTimer::singleShot(0, &application, [&] { handOff(installer, release, arguments.at(1), arguments.size() > 4); });
    // The application is not torn down, as the panel's is not: the script's handle stays with it.
    endProcess(application.exec());
}
