// One panel per user profile: real `velnora` processes on one HOME, beside a first instance held
// by this test where the case needs one that answers or one that does not.

#include "app/single_instance.h"
#include "core/storage/local_database.h"

#include "test_environment.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/types.h>

using namespace velnora;

namespace {

constexpr int processTimeoutMs = 30000;

std::unique_ptr<QProcess> startPanel()
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(VELNORA_PANEL_EXECUTABLE));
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

    void aFirstThatDoesNotAnswerEndsTheSecondWithAnError()
    {
        test::TestEnvironment env;
        // A living process holds the lock but never answers.
        QLockFile held(SingleInstance::defaultLockFilePath());
        QVERIFY(held.tryLock(0));
        const QStringList before = folderState();

        std::unique_ptr<QProcess> second = startPanel();
        QVERIFY(second);
        QVERIFY(endsWithin(*second));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY(second->exitCode() != 0);
        QVERIFY(!second->readAllStandardError().trimmed().isEmpty());
        QVERIFY(!QFile::exists(LocalDatabase::defaultFilePath()));
        QCOMPARE(folderState(), before);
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

        // A first one that stops answering (stopped, still alive) is not replaced.
        ::kill(pid_t(restarted->processId()), SIGSTOP);
        std::unique_ptr<QProcess> unanswered = startPanel();
        QVERIFY(unanswered);
        QVERIFY(endsWithin(*unanswered));
        QVERIFY(unanswered->exitCode() != 0);
        ::kill(pid_t(restarted->processId()), SIGCONT);
        endPanel(*restarted);
    }
};

VELNORA_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
