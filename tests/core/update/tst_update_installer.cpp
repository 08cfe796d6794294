/*
 * Exercises UpdateInstaller first with small shell scripts in place of the updater, then with a
 * real swap of an installation folder. A launch hands the script its arguments and then waits for
 * it to create the ready-signal file; on success it calls the endRun callback with 0. The tests
 * see that callback through an int that starts at -1, so -1 at the end means the run was not
 * ended. Scripts and tests talk through files under env.root(), and the order in which those
 * appear is what makes the timing checks hold.
 */
#include "core/async/fire_and_forget.h"
#include "core/update/update_exception.h"
#include "core/update/update_installer.h"

#include "await_result.h"
#include "test_environment.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

// Creates missing parent folders and replaces earlier content. QVERIFY by default returns only
// from this helper, so after a failed open the test is marked as failed but its body goes on.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Adds the owner's execute bit to the mode the file already has. The packaged program needs
    // it, since zip stores the mode and the unpacked file has to be startable.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A missing file and an empty one both give an empty array, so a caller can poll for content
// without first checking that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Carries just a version, a build and a digest of 64 'd' characters that is easy to recognise
// among the arguments. No address is set, which the store test relies on.
UpdateInfo sampleRelease()
{
    UpdateInfo release;
    release.version = AppVersion::parse(u"2.1.0"_qs, 12);
    release.sha256 = QString(64, u'd');
    return release;
}

// The installer runs inside the test process, so both build the name from the same process id: id
// 4321 gives ready-4321.signal. The folder is asked for on each call.
QString signalPath()
{
    return UpdateInstaller::updaterFolder() + u"/ready-"_qs + QString::number(QCoreApplication::applicationPid()) +
           u".signal"_qs;
}

// Gives the message of an UpdateException, "other" for a different error and an empty text for
// success, so comparing with an expected message fails on success and on the wrong kind of error
// alike.
QString failureOf(const Outcome<Done> &outcome)
{
    if (const auto failure = outcome.errorAs<UpdateException>())
        return failure->message;
    return outcome.error ? u"other"_qs : QString();
}

} // namespace

class TestUpdateInstaller : public QObject {
    Q_OBJECT
private:
    // The options of an installer running `script` (a shell text) in place of the updater.
    static UpdateInstaller::Options running(const TestEnvironment &env, const QByteArray &script, int *ended)
    {
        // The installer does not run this file in place: it runs a copy named apply_update.sh in
        // the updater folder, as the recorded $0 shows.
        const QString source = env.root() + u"/fake_updater.sh"_qs;
        writeFile(source, script);
        UpdateInstaller::Options options;
        options.scriptSource = source;
        // Long enough for a script that sleeps 0.3 s to exit by itself, yet far shorter than the
        // 30 s sleep of the hanging one, so each of them reaches its own failure.
        options.signalDeadline = 1500ms;
        options.pollInterval = 20ms;
        options.exitDelay = 50ms;
        // Records the code instead of ending the process, which would take the test program with
        // it. The pointer is kept in the callback, so the int must outlive the installer.
        options.endRun = [ended](int code) { *ended = code; };
        return options;
    }
    UpdateInstaller installerRunning(const TestEnvironment &env, const QByteArray &script, int *ended)
    {
        return UpdateInstaller(running(env, script, ended));
    }

private slots:
    void passesTheArgumentsInOrder_data()
    {
        QTest::addColumn<bool>("rollback");
        QTest::newRow("update") << false;
        QTest::newRow("rollback") << true;
    }
    void passesTheArgumentsInOrder()
    {
        QFETCH(bool, rollback);
        TestEnvironment env;
        int ended = -1;
        const QString record = env.root() + u"/arguments.txt"_qs;
        // The first loop writes $0 and each argument on a line of its own before the signal
        // exists, so the record is complete once launch returns. The second shifts one argument at
        // a time; when $1 is -ReadySignalPath, $2 is its value and an empty file is created there.
        // The final sleep keeps the script alive while the installer looks for the signal.
        const QByteArray script = "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8() +
                                  "'; done\n"
                                  "while [ $# -gt 0 ]; do [ \"$1\" = -ReadySignalPath ] && : > \"$2\"; shift; done\n"
                                  "sleep 5\n";
        UpdateInstaller installer = installerRunning(env, script, &ended);
        const auto outcome = awaitResult(installer.launch(sampleRelease(), env.root() + u"/package.zip"_qs, rollback));
        QVERIFY(!outcome.error);
        QCOMPARE(ended, 0);
        // The signal file is removed once it has been seen, so it cannot be taken for the signal
        // of a later launch.
        QVERIFY(!QFile::exists(signalPath()));

        const QString folder = UpdateInstaller::updaterFolder();
        // The comparison is exact in order and number. The first entry is $0, and the version goes
        // without its build: "2.1.0", not "2.1.0+12".
        QStringList expected{folder + u"/apply_update.sh"_qs,
                             u"-PackagePath"_qs, env.root() + u"/package.zip"_qs,
                             u"-TargetDirectory"_qs, QCoreApplication::applicationDirPath(),
                             u"-ApplicationPath"_qs, QCoreApplication::applicationFilePath(),
                             u"-ExpectedSha256"_qs, QString(64, u'd'),
                             u"-ReleaseVersion"_qs, u"2.1.0"_qs,
                             u"-ParentProcessId"_qs, QString::number(QCoreApplication::applicationPid()),
                             u"-LogoPath"_qs, folder + u"/velnora_logo_dark.png"_qs,
                             u"-ReadySignalPath"_qs, signalPath()};
        // A switch without a value, placed last so that the name and value pairs before it keep
        // their positions.
        if (rollback)
            expected << u"-Rollback"_qs;
        QCOMPARE(QString::fromUtf8(readFile(record)).split(u'\n', Qt::SkipEmptyParts), expected);
        // Qt reports the owner's and the current user's rights as separate flags, so mode 0700
        // shows up as both sets. The mask also covers the group and other bits, so any right given
        // to them breaks the equality.
        QCOMPARE(QFile::permissions(folder + u"/apply_update.sh"_qs) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser | QFileDevice::ExeUser);
        // A byte order mark would become part of the first word the shell reads and spoil the
        // first command.
        QVERIFY(!readFile(folder + u"/apply_update.sh"_qs).startsWith("\xEF\xBB\xBF"));
        QVERIFY(readFile(folder + u"/velnora_logo_dark.png"_qs).startsWith("\x89PNG"));
    }

    void reportsAScriptThatDidNotTakeOver_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        // The rows cover the ways to end without a signal. Text on standard error is trimmed and
        // used as the reason; if only blanks remain, the exit code is given instead. Exit code 0
        // is a failure too, because only the signal counts as taking over.
        QTest::newRow("reason on standard error") << QByteArray("echo '  Paket bozuk  ' >&2; exit 2")
                                                  << "Güncelleme ekranı başlatılamadı: Paket bozuk";
        QTest::newRow("blank standard error") << QByteArray("echo '   ' >&2; exit 2") << "Güncelleme ekranı başlatılamadı (kod: 2).";
        QTest::newRow("quiet success") << QByteArray("exit 0") << "Güncelleme ekranı başlatılamadı (kod: 0).";
        QTest::newRow("hangs without a signal") << QByteArray("sleep 30")
                                                << "Güncelleme ekranı zamanında başlatılamadı. VELNORA açık bırakıldı.";
    }
    void reportsAScriptThatDidNotTakeOver()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        TestEnvironment env;
        int ended = -1;
        UpdateInstaller installer = installerRunning(env, script, &ended);
        QCOMPARE(failureOf(awaitResult(installer.launch(sampleRelease(), env.root() + u"/package.zip"_qs, false))), message);
        // After a failed launch the application has to stay open, so the end callback must not
        // have been called.
        QCOMPARE(ended, -1);
    }

    // The installer goes while its hand-off waits for the script (the dashboard goes with it at
    // the end of a run): the hand-off never resumes, so nothing reads the gone installer and no
    // run is ended when the script takes over.
    void aHandOffWhoseInstallerIsGoneEndsNothing()
    {
        TestEnvironment env;
        int ended = -1;
        bool resumed = false;
        const QString started = env.root() + u"/started"_qs;
        const QString go = env.root() + u"/go"_qs;
        const QString signalled = env.root() + u"/signalled"_qs;
        // The script reports that it has started, then holds until the go file appears, and only
        // then creates the signal. This lets the test remove the installer at a moment when launch
        // is certainly waiting. The last file tells the test that the signal has been written.
        const QByteArray script = "while [ $# -gt 0 ]; do [ \"$1\" = -ReadySignalPath ] && SIGNAL=$2; shift; done\n"
                                  ": > '" + started.toUtf8() + "'\n"
                                  "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.02; done\n"
                                  ": > \"$SIGNAL\"\n"
                                  ": > '" + signalled.toUtf8() + "'\n"
                                  "sleep 5\n";
        auto installer = std::make_unique<UpdateInstaller>(running(env, script, &ended));
        // The package path is taken by value because the argument is a temporary and the coroutine
        // frame must keep it across the suspension. Errors are swallowed so that `after` becomes
        // true on any resumption, whether launch succeeded or failed.
        auto handOff = [](UpdateInstaller &from, QString package, bool &after) -> QCoro::Task<void> {
            try {
                co_await from.launch(sampleRelease(), package, false);
            } catch (...) {
            }
            after = true;
        };
        fireAndForget(handOff(*installer, env.root() + u"/package.zip"_qs, resumed), "hand-off");
        QTRY_VERIFY(QFile::exists(started));
        // Must come after the started file and before the go file: earlier there would be no wait
        // to abandon, later the hand-off could finish normally.
        installer.reset();
        writeFile(go, {});
        QTRY_VERIFY(QFile::exists(signalled));
        // Many times what a hand-off takes to find the signal (20 ms) and end the run (50 ms).
        QTest::qWait(1000);
        QVERIFY(QFile::exists(signalPath())); // nobody took it
        QVERIFY(!resumed);
        QCOMPARE(ended, -1);
    }

    // Without a folder for the updater nothing is started, and the text names no other platform.
    void anUnusableAppFolderStartsNothing()
    {
        TestEnvironment env;
        int ended = -1;
        const QString record = env.root() + u"/started"_qs;
        UpdateInstaller installer = installerRunning(env, ": > '" + record.toUtf8() + "'", &ended);
        // A regular file at this path makes it impossible to create a folder below it. The
        // installer already exists when the variable changes, so launch has to look the folder up
        // at that time.
        const QString notAFolder = env.root() + u"/local"_qs;
        writeFile(notAFolder, "a file where the folder should be");
        env.setVariable("LOCALAPPDATA", notAFolder.toUtf8());
        QCOMPARE(failureOf(awaitResult(installer.launch(sampleRelease(), env.root() + u"/package.zip"_qs, false))),
                 u"Uygulama klasörü bulunamadı."_qs);
        QVERIFY(!QFile::exists(record));
        QCOMPARE(ended, -1);
    }

    void removesALeftoverSignalFirst()
    {
        TestEnvironment env;
        int ended = -1;
        // With a poll every 20 ms, 0.3 s leaves room for about 15 looks before the script exits. A
        // leftover signal would be found in that time and count as success; exit code 3 in the
        // message shows it was gone.
        UpdateInstaller installer = installerRunning(env, "sleep 0.3; exit 3", &ended);
        QDir().mkpath(UpdateInstaller::updaterFolder());
        writeFile(signalPath(), "old");
        QCOMPARE(failureOf(awaitResult(installer.launch(sampleRelease(), env.root() + u"/package.zip"_qs, false))),
                 u"Güncelleme ekranı başlatılamadı (kod: 3)."_qs);
        QCOMPARE(ended, -1);
    }

    void refusesAStoreRelease()
    {
        UpdateInstaller installer;
        // The sample release has no store address, so this ends with an error. Default options are
        // enough as no script takes part.
        QCOMPARE(failureOf(awaitResult(installer.openStore(sampleRelease()))), u"Mağaza güncelleme adresi geçersiz."_qs);
    }

    // A real hand-off: the probe program stands in for an installed panel.
    void replacesTheInstallation_data()
    {
        QTest::addColumn<QByteArray>("newProgram");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("outcome");
        // The first program leaves a line when it runs, the second exits with 5 and writes
        // nothing, and the third row leaves out the marker file, so its package must not be
        // applied.
        QTest::newRow("new version starts")
            << QByteArray("#!/bin/sh\necho \"ran new\" >> \"$VELNORA_TEST_RAN_FILE\"\nexit 0\n") << true << "installed";
        QTest::newRow("new version does not start") << QByteArray("#!/bin/sh\nexit 5\n") << true << "restored";
        QTest::newRow("not an installation") << QByteArray("#!/bin/sh\nexit 0\n") << false << "refused";
    }
    void replacesTheInstallation()
    {
        QFETCH(QByteArray, newProgram);
        QFETCH(bool, marker);
        QFETCH(QString, outcome);
        TestEnvironment env;
        const QString target = env.root() + u"/apps/velnora"_qs;
        const QString program = target + u"/velnora_handoff_probe"_qs;
        QDir().mkpath(target);
        // Running from this copy makes the target the program's own folder, which is what launch
        // passes as -TargetDirectory. The test's own build folder stays out of the swap.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + u"/velnora_handoff_probe"_qs, program));
        writeFile(target + u"/VERSION"_qs, "1.0.0");
        if (marker)
            writeFile(target + u"/.velnora-installation"_qs, "");

        // The package: a zip of the new installation folder.
        const QString staging = env.root() + u"/new"_qs;
        writeFile(staging + u"/velnora_handoff_probe"_qs, newProgram, true);
        writeFile(staging + u"/VERSION"_qs, "2.0.0");
        // Lies outside the staging folder, so zip does not find its own output while it walks that
        // folder.
        const QString package = env.root() + u"/package.zip"_qs;
        QProcess zip;
        // Together with the "." argument this puts the program and VERSION at the top of the
        // archive, without a leading folder name.
        zip.setWorkingDirectory(staging);
        zip.start(u"/usr/bin/zip"_qs, {u"-q"_qs, u"-r"_qs, package, u"."_qs});
        QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(readFile(package), QCryptographicHash::Sha256).toHex());

        const QString ranFile = env.root() + u"/ran.txt"_qs;
        QProcess panel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Child processes inherit this variable, so a program started at the end of the chain
        // knows where to leave its line.
        environment.insert(u"VELNORA_TEST_RAN_FILE"_qs, ranFile);
        panel.setProcessEnvironment(environment);
        panel.start(program, {package, digest, u"2.0.0"_qs});
        QVERIFY(panel.waitForFinished(20000));

        // The refusal reaches the panel as text on the script's standard error. The test returns
        // here because no program gets started and the wait below would run out.
        if (outcome == u"refused") {
            QCOMPARE(panel.exitCode(), 3);
            QCOMPARE(QString::fromUtf8(panel.readAllStandardError()).trimmed(),
                     u"Güncelleme ekranı başlatılamadı: Hedef klasör bir VELNORA kurulumu değil."_qs);
            QCOMPARE(readFile(target + u"/VERSION"_qs), QByteArray("1.0.0"));
            return;
        }
        // This only proves that the hand-off worked: the panel exits first and its folder is
        // replaced afterwards, so the results have to be waited for.
        QCOMPARE(panel.exitCode(), 0);
        // Wait for what the started program wrote, not only for the file it opened.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(ranFile).isEmpty(), 15000);
        if (outcome == u"installed") {
            QCOMPARE(readFile(ranFile), QByteArray("ran new\n"));
            QCOMPARE(readFile(target + u"/VERSION"_qs), QByteArray("2.0.0"));
            // The old installation is kept beside the new one under the suffix ".previous".
            QCOMPARE(readFile(target + u".previous/VERSION"_qs), QByteArray("1.0.0"));
            // The package holds no marker, so the update has to put it in place; without it the
            // next update would be refused.
            QVERIFY(QFile::exists(target + u"/.velnora-installation"_qs));
        } else {
            // The new program of this row writes nothing, so this line comes from the old one,
            // started again after its folder was put back. The failed version is kept under
            // ".failed".
            QCOMPARE(readFile(ranFile), QByteArray("ran previous\n"));
            QCOMPARE(readFile(target + u"/VERSION"_qs), QByteArray("1.0.0"));
            QCOMPARE(readFile(target + u".failed/VERSION"_qs), QByteArray("2.0.0"));
        }
    }
};

VELNORA_TEST_GUILESS_MAIN(TestUpdateInstaller)
#include "tst_update_installer.moc"
