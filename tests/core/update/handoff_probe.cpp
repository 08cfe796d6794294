// A stand-in for an installed panel: hands a package to the updater and is ended by it.
// Without arguments it only records that it ran (the restored version after a failed update).
#include "core/update/update_exception.h"
#include "core/update/update_installer.h"

#include "await_result.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace velnora;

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
    const auto outcome = test::awaitResult(installer.launch(release, arguments.at(1), arguments.size() > 4));
    if (const auto failure = outcome.errorAs<UpdateException>()) {
        std::fprintf(stderr, "%s\n", failure->message.toUtf8().constData());
        return 3;
    }
    return 4;
}
