/*
 * Starts coroutines that nobody awaits and checks that they still run to their end, and that an
 * exception thrown in one comes out as a warning with the given label.
 */
#include "core/async/fire_and_forget.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace velnora;

namespace {

QCoro::Task<int> finishLater(int *done, bool fail)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    if (fail)
        throw std::runtime_error("boom");
    *done += 1;
    co_return 1;
}

} // namespace

class TestFireAndForget : public QObject {
    Q_OBJECT
private slots:
    void runsToTheEndWithoutAnAwaiter()
    {
        int done = 0;
        fireAndForget(finishLater(&done, false), "counting");
        QTRY_COMPARE(done, 1);
    }

    void reportsAFailureInsteadOfLosingIt()
    {
        int done = 0;
        // QtTest fails the test if this expected warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg, "failing task failed: boom");
        fireAndForget(finishLater(&done, true), "failing task");
        // Leaves ample time for the 5 ms timer; done stays 0 because the throw comes before the
        // increment.
        QTest::qWait(50);
        QCOMPARE(done, 0);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestFireAndForget)
#include "tst_fire_and_forget.moc"
