// One panel per user profile: real `velnora` processes on one HOME, beside a first instance held
// by this test where the case needs one that answers, one that does not or one on its way out.
// A later start that must end with a window runs as a child process of this executable
// (`childStart`), through the panel's own start code with a short wait, and prints what it did.

#include "app/single_instance.h"
#include "app/start_failure_window.h"
#include "app/velnora_application.h"
#include "core/storage/local_database.h"

#include "test_environment.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/types.h>
#include <unistd.h>

using namespace velnora;

namespace {

constexpr int processTimeoutMs = 30000;
// A child start's wait where no answer comes; long enough where one does come.
constexpr std::chrono::milliseconds shortWait{300};
constexpr std::chrono::milliseconds longWait{20000};

constexpr const char *childWaitVariable = "VELNORA_TEST_CHILD_WAIT_MS";
constexpr const char *childLockVariable = "VELNORA_TEST_CHILD_LOCK_FILE";
constexpr const char *childShotVariable = "VELNORA_TEST_CHILD_SCREENSHOT";
constexpr const char *childMark = "child: ";

const QString notAnswering = QStringLiteral("VELNORA zaten açık ama yanıt vermiyor.");
const QString notWritable = QStringLiteral("VELNORA başlatılamadı: veri klasörüne yazılamıyor.");

std::unique_ptr<QProcess> startPanel()
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(VELNORA_PANEL_EXECUTABLE));
    process->start();
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

// A later start through the panel's start code, as `childStart` of this executable.
std::unique_ptr<QProcess> startChild(std::chrono::milliseconds wait, const QString &lockFile = {},
                                     const QString &screenshot = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childWaitVariable), QString::number(wait.count()));
    if (!lockFile.isEmpty())
        environment.insert(QString::fromLatin1(childLockVariable), lockFile);
    if (!screenshot.isEmpty())
        environment.insert(QString::fromLatin1(childShotVariable), screenshot);
    process->setProcessEnvironment(environment);
    process->setProgram(QCoreApplication::applicationFilePath());
    process->setArguments({QStringLiteral("childStart")});
    process->start();
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

// Waits with the event loop running, so that a first instance in this process can answer.
bool endsWithin(QProcess &process, int timeoutMs = processTimeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return process.state() == QProcess::NotRunning;
}

// What a child start printed: "reason", "path" (of its window, when it showed one) and
// "status" ("first", or the exit status it returned).
QMap<QString, QString> childReport(QProcess &process)
{
    QMap<QString, QString> report;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (!line.startsWith(QLatin1String(childMark)))
            continue;
        const QString entry = line.mid(int(qstrlen(childMark)));
        const qsizetype equals = entry.indexOf(u'=');
        report.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return report;
}

// The process named in the lock file, 0 when there is none.
qint64 lockHolder()
{
    qint64 pid = 0;
    QString host;
    QString application;
    QLockFile lock(SingleInstance::defaultLockFilePath());
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

void endPanel(QProcess &process)
{
    process.kill();
    endsWithin(process);
}

// Every file of the VELNORA folder with its size and time, to see that nothing was written.
QStringList folderState()
{
    QStringList state;
    const QDir folder(QFileInfo(LocalDatabase::defaultFilePath()).absolutePath());
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        state << file.fileName() + u' ' + QString::number(file.size()) + u' '
                     + QString::number(file.lastModified().toMSecsSinceEpoch());
    return state;
}

void print(const QString &key, const QString &value)
{
    std::printf("%s%s=%s\n", childMark, qPrintable(key), value.toUtf8().constData());
    std::fflush(stdout);
}

// In a child start: prints what the failure window shows once it is on screen, then closes it
// with its button, as the user would.
class FailureWindowReader : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<StartFailureWindow *>(watched)) {
                QPointer<StartFailureWindow> guarded(window);
                QMetaObject::invokeMethod(this, [guarded] { read(guarded); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void read(StartFailureWindow *window)
    {
        if (!window)
            return;
        print(QStringLiteral("title"), window->windowTitle());
        print(QStringLiteral("reason"), window->findChild<QLabel *>(QStringLiteral("startFailureReason"))->text());
        print(QStringLiteral("path"), window->findChild<QLabel *>(QStringLiteral("startFailurePath"))->text());
        const QString shot = qEnvironmentVariable(childShotVariable);
        const QString folder = qEnvironmentVariable("VELNORA_TEST_OUTPUT");
        if (!shot.isEmpty() && !folder.isEmpty() && QDir().mkpath(folder))
            window->grab().save(QDir(folder).filePath(shot + QStringLiteral(".png")), "PNG");
        window->findChild<QPushButton *>(QStringLiteral("startFailureCloseButton"))->click();
    }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void aSecondStartHandsItsWishToTheFirst()
    {
        test::TestEnvironment env;
        SingleInstance first(SingleInstance::defaultLockFilePath(), SingleInstance::defaultSocketPath());
        QCOMPARE(first.claim(), SingleInstance::Start::first);
        QSignalSpy wishes(&first, &SingleInstance::wishReceived);
        const QStringList before = folderState();

        std::unique_ptr<QProcess> second = startPanel();
        QVERIFY(second);
        QVERIFY(endsWithin(*second));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(wishes.count(), 1);
        // Neither the database nor anything else of the profile was touched.
        QVERIFY(!QFile::exists(LocalDatabase::defaultFilePath()));
        QCOMPARE(folderState(), before);
    }

    // A living process holds the lock but takes no wish: the start says so in a window (a start
    // from the desktop entry has no terminal) and on standard error, and ends with 1.
    void aFirstThatDoesNotAnswerIsShownInAWindow_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("no socket") << false;
        QTest::newRow("a socket that never answers") << true;
    }

    void aFirstThatDoesNotAnswerIsShownInAWindow()
    {
        QFETCH(bool, listening);
        test::TestEnvironment env;
        const QString lockFile = SingleInstance::defaultLockFilePath();
        QLockFile held(lockFile);
        QVERIFY(held.tryLock(0));
        QLocalServer server; // accepts the connection and leaves it unanswered
        if (listening)
            QVERIFY(server.listen(SingleInstance::defaultSocketPath()));
        const QStringList before = folderState();

        std::unique_ptr<QProcess> second = startChild(shortWait, {}, listening ? QStringLiteral("start_failure_not_answering") : QString());
        QVERIFY(second);
        QVERIFY(endsWithin(*second));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        const QMap<QString, QString> report = childReport(*second);
        QCOMPARE(report.value(QStringLiteral("title")), QStringLiteral("VELNORA"));
        QCOMPARE(report.value(QStringLiteral("reason")), notAnswering);
        QCOMPARE(report.value(QStringLiteral("path")), lockFile);
        QCOMPARE(report.value(QStringLiteral("status")), QStringLiteral("1"));
        QVERIFY(second->readAllStandardError().contains("already running for this user and did not answer"));
        QVERIFY(!QFile::exists(LocalDatabase::defaultFilePath()));
        QCOMPARE(folderState(), before);
    }

    // A lock that cannot be created is this start's own failure, not another panel: it is shown
    // with the folder at once. Root may write into a 0500 folder, so the cases that hold for
    // root are a folder that is a regular file (ENOTDIR) and /proc, where nobody may create a
    // file; the read-only folder only where the tests do not run as root.
    void aLockThatCannotBeCreatedIsShownAsSuch_data()
    {
        QTest::addColumn<QString>("folderKind");
        QTest::newRow("a regular file") << QStringLiteral("file");
        QTest::newRow("/proc") << QStringLiteral("proc");
        if (::geteuid() != 0)
            QTest::newRow("a read-only folder") << QStringLiteral("read-only");
    }

    void aLockThatCannotBeCreatedIsShownAsSuch()
    {
        QFETCH(QString, folderKind);
        test::TestEnvironment env;
        QString folder = QDir(env.root()).filePath(QStringLiteral("data"));
        if (folderKind == u"file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (folderKind == u"proc") {
            folder = QStringLiteral("/proc");
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString lockFile = QDir(folder).filePath(QStringLiteral("velnora_offline.db.lock"));

        std::unique_ptr<QProcess> second = startChild(shortWait, lockFile,
                                                      folderKind == u"file" ? QStringLiteral("start_failure_not_writable") : QString());
        QVERIFY(second);
        QVERIFY(endsWithin(*second));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        const QMap<QString, QString> report = childReport(*second);
        QCOMPARE(report.value(QStringLiteral("reason")), notWritable);
        QCOMPARE(report.value(QStringLiteral("path")), folder);
        QCOMPARE(report.value(QStringLiteral("status")), QStringLiteral("1"));
        const QByteArray errors = second->readAllStandardError();
        QVERIFY2(!errors.contains("already running"), errors.constData());
        QVERIFY2(errors.contains("could not create its lock file"), errors.constData());
        QVERIFY(!QFile::exists(lockFile));
    }

    // A start while the first is on its way out: the first takes its connection, then closes its
    // server without an answer and keeps its lock a while longer (`drops` times, listening again
    // in between, as a first still running would). The start goes back to the lock each time
    // and becomes the first once it is free.
    void aStartWhileTheFirstEndsBecomesTheFirst_data()
    {
        QTest::addColumn<int>("drops");
        QTest::newRow("dropped once") << 1;
        QTest::newRow("dropped twice") << 2;
    }

    void aStartWhileTheFirstEndsBecomesTheFirst()
    {
        QFETCH(int, drops);
        test::TestEnvironment env;
        const QString socketPath = SingleInstance::defaultSocketPath();
        QLockFile held(SingleInstance::defaultLockFilePath());
        QVERIFY(held.tryLock(0));
        QLocalServer server;
        QVERIFY(server.listen(socketPath));

        std::unique_ptr<QProcess> second = startChild(longWait);
        QVERIFY(second);
        for (int drop = 0; drop < drops; ++drop) {
            QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections() || second->state() == QProcess::NotRunning,
                                     processTimeoutMs);
            QVERIFY2(server.hasPendingConnections(), "the start ended instead of trying again");
            std::unique_ptr<QLocalSocket> connection(server.nextPendingConnection());
            connection->setParent(nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(connection->canReadLine(), processTimeoutMs);
            QCOMPARE(connection->readLine(), QByteArray("show\n"));
            server.close();
            connection->abort();
            if (drop + 1 < drops)
                QVERIFY(server.listen(socketPath));
        }
        held.unlock();

        QVERIFY(endsWithin(*second));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QMap<QString, QString> report = childReport(*second);
        QCOMPARE(report.value(QStringLiteral("status")), QStringLiteral("first"));
        QVERIFY(!report.contains(QStringLiteral("reason")));
    }

    // Two panels on one HOME; then the first killed, as an update's restart leaves it (its lock
    // and socket file behind): the next start becomes the first.
    void twoPanelsOnOneProfile()
    {
        test::TestEnvironment env;
        const QString socket = SingleInstance::defaultSocketPath();
        std::unique_ptr<QProcess> first = startPanel();
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), processTimeoutMs);

        std::unique_ptr<QProcess> second = startPanel();
        QVERIFY(second);
        QVERIFY(endsWithin(*second));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        endPanel(*first); // SIGKILL: nothing cleaned up
        QVERIFY(QFile::exists(SingleInstance::defaultLockFilePath()));
        QVERIFY(QFile::exists(socket));

        std::unique_ptr<QProcess> restarted = startPanel();
        QVERIFY(restarted);
        // It took the dead one's lock over.
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), restarted->processId(), processTimeoutMs);
        QCOMPARE(restarted->state(), QProcess::Running);
        std::unique_ptr<QProcess> later;
        later = startPanel();
        QVERIFY(later);
        QVERIFY(endsWithin(*later));
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(restarted->state(), QProcess::Running);

        // A first one that stops answering (stopped, still alive) is not replaced; the start
        // (a short wait instead of the panel's) says so.
        ::kill(pid_t(restarted->processId()), SIGSTOP);
        std::unique_ptr<QProcess> unanswered = startChild(shortWait);
        QVERIFY(unanswered);
        QVERIFY(endsWithin(*unanswered));
        const QMap<QString, QString> report = childReport(*unanswered);
        QCOMPARE(report.value(QStringLiteral("reason")), notAnswering);
        QCOMPARE(report.value(QStringLiteral("status")), QStringLiteral("1"));
        QCOMPARE(lockHolder(), restarted->processId());
        ::kill(pid_t(restarted->processId()), SIGCONT);
        endPanel(*restarted);
    }

    // Not a case: the later start that the cases above run as a child process of this executable.
    void childStart()
    {
        if (!qEnvironmentVariableIsSet(childWaitVariable))
            QSKIP("a later start, run by the other cases as a child process");
        const std::chrono::milliseconds wait(qEnvironmentVariableIntValue(childWaitVariable));
        QString lockFile = qEnvironmentVariable(childLockVariable);
        if (lockFile.isEmpty())
            lockFile = SingleInstance::defaultLockFilePath();
        SingleInstance instance(lockFile, SingleInstance::defaultSocketPath(), wait);
        FailureWindowReader reader;
        qApp->installEventFilter(&reader);
        const std::optional<int> status = claimStart(*qApp, instance);
        qApp->removeEventFilter(&reader);
        print(QStringLiteral("status"), status ? QString::number(*status) : QStringLiteral("first"));
    }
};

VELNORA_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
