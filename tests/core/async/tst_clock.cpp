/*
 * Drives one-shot and periodic timers on two clocks and checks when their callbacks run. The
 * manual clock moves when a test calls advance(), so firing times are exact; the system clock
 * needs the event loop, so those tests poll with QTRY_VERIFY. Both hand out a handle that owns the
 * timer: cancelling or dropping it stops the callback, even from inside that callback.
 */
#include "core/async/clock.h"

#include "manual_clock.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void theManualClockFiresInTimeOrder()
    {
        ManualClock clock;
        const QDateTime start = clock.now();
        QStringList fired;
        // Adds the clock's offset from the start, so "b@100" also proves that the clock stands at
        // the due time during the callback, not already at the end of the advance.
        auto record = [&](const QString &name) { fired.append(name + "@" + QString::number(start.msecsTo(clock.now()))); };
        // The chained handle lives out here because a local one would be destroyed, and its timer
        // cancelled, as soon as the callback of b returned.
        std::unique_ptr<ClockTimer> late, chained;
        auto a = clock.startOneShot(300ms, [&] { record("a"); });
        auto b = clock.startOneShot(100ms, [&] {
            record("b");
            chained = clock.startOneShot(50ms, [&] { record("chained"); }); // due within the same advance
        });
        auto tick = clock.startPeriodic(120ms, [&] { record("tick"); });
        auto cancelled = clock.startOneShot(200ms, [&] { record("cancelled"); });
        auto same = clock.startOneShot(300ms, [&] { record("same"); });
        cancelled->cancel();

        clock.advance(300ms);
        // tick is due again at 360, beyond this advance. a and same are both due at 300 and fire
        // in the order they were started.
        QCOMPARE(fired, (QStringList{"b@100", "tick@120", "chained@150", "tick@240", "a@300", "same@300"}));
        QCOMPARE(start.msecsTo(clock.now()), 300);
        QVERIFY(!a->isActive());
        QVERIFY(tick->isActive());

        fired.clear();
        tick.reset(); // a dropped handle cancels its timer
        clock.advance(1000ms);
        QCOMPARE(fired, QStringList{});
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void aTimerCanDropItsOwnHandle()
    {
        ManualClock clock;
        std::unique_ptr<ClockTimer> self;
        int runs = 0;
        self = clock.startOneShot(10ms, [&] {
            ++runs;
            self.reset();
        });
        clock.advance(20ms);
        QCOMPARE(runs, 1);

        // The same on the system clock.
        std::unique_ptr<ClockTimer> system;
        bool done = false;
        system = Clock::system().startOneShot(1ms, [&] {
            system.reset();
            // Written through the closure after the handle is gone, so the callback has to stay
            // alive until it returns.
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(!system);
    }

    void theSystemClockCancels()
    {
        int runs = 0;
        auto cancelled = Clock::system().startOneShot(1ms, [&] { runs += 100; });
        cancelled->cancel();
        QVERIFY(!cancelled->isActive());
        int ticks = 0;
        auto periodic = Clock::system().startPeriodic(1ms, [&] { ++ticks; });
        // Two ticks of 1 ms give the cancelled 1 ms timer time to fire too; had it done so, runs
        // would be 100.
        QTRY_VERIFY(ticks >= 2);
        periodic.reset();
        QCOMPARE(runs, 0);
    }
};

VELNORA_TEST_MAIN(TestClock)
#include "tst_clock.moc"
