/*
 * Hands a package to a shell script running in its own session, then asks the panel to end. launch
 * writes the script and logo to the updater folder, starts the script and polls for a signal file
 * named after the panel's process id. That file leads to the end of the run; the script's exit or
 * the deadline becomes an exception and the panel stays open. The loop looks at ExitWork on each
 * turn, so that a run already ending is not ended again.
 */
#include "core/update/update_installer.h"

#include "core/async/exit_work.h"
#include "core/platform/app_paths.h"
#include "core/update/update_exception.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Writes a resource (or file) out, private to the user.
void writeOut(const QString &source, const QString &target, QFileDevice::Permissions permissions)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + source.toStdString());
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves an earlier copy as it was. An empty source is no error, as write() then returns 0.
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw std::runtime_error("cannot write " + target.toStdString());
    QFile::setPermissions(target, permissions);
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    // The timer lives in the coroutine's frame: destroying the waiting coroutine stops it too.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace

UpdateInstaller::UpdateInstaller() : UpdateInstaller(Options{}) {}

UpdateInstaller::UpdateInstaller(Options options) : options_(std::move(options))
{
    // Must be read before the default below is filled in, after which endRun is set in either
    // case.
    leavesScriptRunning_ = !options_.endRun;
    if (!options_.endRun)
        options_.endRun = [](int code) { QCoreApplication::exit(code); };
}

QString UpdateInstaller::updaterFolder()
{
    return QDir(AppPaths::localFolder()).filePath(u"updater"_s);
}

QStringList UpdateInstaller::scriptArguments(const UpdateInfo &release, const QString &packageFile,
                                             const QString &applicationPath, const QString &logoPath,
                                             const QString &signalPath, qint64 parentProcessId, bool rollback)
{
    // Names and values alternate, in pairs; -Rollback is a bare switch and has no value. For the
    // application /opt/x/app the target directory is /opt/x.
    QStringList arguments{
        u"-PackagePath"_s,      QFileInfo(packageFile).absoluteFilePath(),
        u"-TargetDirectory"_s,  QFileInfo(applicationPath).absolutePath(),
        u"-ApplicationPath"_s,  QFileInfo(applicationPath).absoluteFilePath(),
        u"-ExpectedSha256"_s,   release.sha256,
        u"-ReleaseVersion"_s,   release.version.toString(),
        u"-ParentProcessId"_s,  QString::number(parentProcessId),
        u"-LogoPath"_s,         logoPath,
        u"-ReadySignalPath"_s,  signalPath,
    };
    if (rollback)
        arguments.append(u"-Rollback"_s);
    return arguments;
}

QCoro::Task<void> UpdateInstaller::openStore(UpdateInfo)
{
    // The co_return below makes this a coroutine, so the exception is kept in the task and reaches
    // the caller at its co_await, not at the call.
    throw UpdateException(u"Mağaza güncelleme adresi geçersiz."_s);
    co_return;
}

QCoro::Task<void> UpdateInstaller::launch(UpdateInfo release, QString packageFile, bool rollback)
{
    QString folder;
    try {
        folder = updaterFolder();
        AppPaths::ensurePrivateFolder(folder);
    } catch (const std::exception &) {
        throw UpdateException(u"Uygulama klasörü bulunamadı."_s);
    }
    const qint64 pid = QCoreApplication::applicationPid();
    const QString signalPath = QDir(folder).filePath(u"ready-"_s + QString::number(pid) + u".signal"_s);
    // A file left by an earlier process with the same id would be taken for this script's signal
    // at the first poll.
    QFile::remove(signalPath);

    const QString scriptPath = QDir(folder).filePath(u"apply_update.sh"_s);
    const QString logoPath = QDir(folder).filePath(u"velnora_logo_dark.png"_s);
    writeOut(options_.scriptSource, scriptPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeOut(options_.logoSource, logoPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The script's path comes first, as the shell takes its first operand as the file to run and
    // passes on the rest.
    QStringList arguments{scriptPath};
    const QString applicationPath =
        options_.applicationPath.isEmpty() ? QCoreApplication::applicationFilePath() : options_.applicationPath;
    arguments += scriptArguments(release, packageFile, applicationPath, logoPath, signalPath, pid, rollback);

    // Owned here until leaveScript lets go of it. Leaving by an exception destroys the handle, and
    // the script with it.
    auto script = std::make_unique<QProcess>();
    QProcess &process = *script;
    process.setProgram(options_.shell);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    // The script must outlive the panel: give it a session of its own.
    process.setChildProcessModifier([] { ::setsid(); });
    // Standard error is the one stream kept: its text becomes the failure message if the script
    // exits.
    QByteArray standardError;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { standardError += process.readAllStandardError(); });
    // Disconnecting comes before the release because the handler above writes to standardError, a
    // local that ends with this coroutine. When leavesScriptRunning_ is false nothing is released,
    // and the handle's destruction ends the script.
    const auto leaveScript = [this, &process, &script] {
        if (leavesScriptRunning_) {
            // Destroying the handle would kill the script: it stays with the application,
            // which the panel never destroys.
            process.disconnect();
            script.release()->setParent(QCoreApplication::instance());
        }
    };
    // Every wait resumes only while this installer lives (it goes with the dashboard at the end
    // of a run); a run that ends by another way meanwhile is not ended a second time.
    process.start();
    if (!co_await lifetime_.guard(qCoro(process).waitForStarted()))
        throw std::runtime_error("cannot start the updater: " + process.errorString().toStdString());

    // Counted from the confirmed start of the script, not from the call.
    const QDeadlineTimer deadline(options_.signalDeadline);
    while (true) {
        if (ExitWork::instance().endHasBegun()) {
            leaveScript();
            co_return;
        }
        if (deadline.hasExpired()) {
            process.kill();
            // Gives the killed process up to two seconds to be gone before its handle is
            // destroyed.
            co_await lifetime_.guard(qCoro(process).waitForFinished(std::chrono::milliseconds(2000)));
            throw UpdateException(u"Güncelleme ekranı zamanında başlatılamadı. VELNORA açık bırakıldı."_s);
        }
        if (QFile::exists(signalPath)) {
            QFile::remove(signalPath);
            co_await lifetime_.guard(sleepFor(options_.exitDelay));
            leaveScript();
            // Asked again because the run may have begun to end by another way during the exit
            // delay.
            if (!ExitWork::instance().endHasBegun())
                options_.endRun(0);
            co_return;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        // Serves as the pause between two polls and returns early when the script exits.
        co_await lifetime_.guard(qCoro(process).waitForFinished(options_.pollInterval));
        if (process.state() == QProcess::NotRunning)
            break;
    }

    standardError += process.readAllStandardError();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has to be asked after it.
    // Being stateless, the decoder also reports a character cut off at the end as an error.
    const QString message = QString(decoder.decode(standardError)).trimmed();
    if (decoder.hasError())
        throw std::runtime_error("the updater's message is not UTF-8");
    if (!message.isEmpty())
        throw UpdateException(u"Güncelleme ekranı başlatılamadı: "_s + message);
    // exitCode() means something only after a normal exit; a crash is reported as -1.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    throw UpdateException(u"Güncelleme ekranı başlatılamadı (kod: "_s + QString::number(code) + u")."_s);
}

} // namespace velnora
