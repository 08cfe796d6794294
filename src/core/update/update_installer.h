#pragma once

#include "core/async/lifetime.h"
#include "core/update/update_info.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace velnora {

// Hands a verified package over to the updater script and ends the panel's run once the script
// has taken over. The script runs as `/bin/sh <script> -PackagePath … [-Rollback]` in a session of
// its own, from the private "VELNORA/updater" folder.
class UpdateInstaller {
public:
    struct Options {
        std::chrono::milliseconds signalDeadline{12000};
        std::chrono::milliseconds pollInterval{100};
        std::chrono::milliseconds exitDelay{250};
        QString shell = QStringLiteral("/bin/sh");
        QString scriptSource = QStringLiteral(":/assets/updater/apply_update.sh");
        QString logoSource = QStringLiteral(":/assets/branding/velnora_logo_dark.png");
        // The installed executable whose folder is updated; empty: the running one.
        QString applicationPath;
        // Ends the run once the script has taken over. None: the application's loop is asked to
        // end (main then lets the work in flight finish and ends the process) and the script is
        // left running; one of a test's own gets the script ended with the hand-off.
        std::function<void(int)> endRun;
    };

    UpdateInstaller();
    explicit UpdateInstaller(Options options);
    virtual ~UpdateInstaller() = default;

    // Hands over and ends the run (the panel's loop ends, its process after the work in flight),
    // or throws UpdateException and leaves the panel running. Once the run ends otherwise (the
    // window closed, a signal) or the installer is gone, the hand-off stops where it waits and
    // ends nothing; the script is left as a hand-off leaves it.
    virtual QCoro::Task<void> launch(UpdateInfo release, QString packageFile, bool rollback);
    // A store release cannot be installed from here.
    virtual QCoro::Task<void> openStore(UpdateInfo release);

    static QString updaterFolder();
    // The script's arguments after its path, in their order.
    static QStringList scriptArguments(const UpdateInfo &release, const QString &packageFile,
                                       const QString &applicationPath, const QString &logoPath,
                                       const QString &signalPath, qint64 parentProcessId, bool rollback);

private:
    Options options_;
    bool leavesScriptRunning_ = false;
    Lifetime lifetime_;
};

} // namespace velnora
