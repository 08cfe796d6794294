// The list of work that must finish before the process ends: what counts, how a drain waits for
// it, and what it reports when the limit cuts it.

#include "core/async/exit_work.h"
#include "core/async/lifetime.h"
#include "hold_points.h"
#include "test_main.h"

#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<void> heldStep(HoldPoints &holds, QString label, bool fails)
{
    co_await holds.pass(std::move(label));
    if (fails)
        throw std::runtime_error("refused");
}

// Something the work still uses; records when it goes.
struct Kept {
    explicit Kept(bool &gone) : gone_(gone) {}
    ~Kept() { gone_ = true; }
    bool &gone_;
};

// Once the application's loop has run again, event loops no longer return at once after an
// exit() made outside it.
struct LoopsRestored {
    ~LoopsRestored()
    {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

class TestExitWork : public QObject {
    Q_OBJECT
private slots:
    // A piece counts from its token until the token is released or destroyed, in any order.
    void countsEachPieceUntilItsTokenGoes()
    {
        ExitWork work;
        QVERIFY(work.isEmpty());
        QSignalSpy drained(&work, &ExitWork::drained);
        std::optional<ExitWork::Token> print(work.hold(u"print"_qs));
        ExitWork::Token write = work.hold(u"write"_qs);
        QCOMPARE(work.pending(), QStringList({u"print"_qs, u"write"_qs}));
        ExitWork::Token moved = std::move(write);
        QVERIFY(!write);
        write.release(); // a moved-from token holds nothing
        QCOMPARE(work.pending().size(), 2);
        print.reset();
        QCOMPARE(work.pending(), QStringList{u"write"_qs});
        QCOMPARE(drained.count(), 0);
        moved.release();
        moved.release();
        QVERIFY(work.isEmpty());
        QCOMPARE(drained.count(), 1);
    }

    // A tracked task counts until it ends, also when it fails (the failure is only reported).
    void tracksATaskToItsEnd_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("ends well") << false;
        QTest::newRow("fails") << true;
    }
    void tracksATaskToItsEnd()
    {
        QFETCH(bool, fails);
        ExitWork work;
        HoldPoints holds;
        holds.arm(0);
        work.track(heldStep(holds, u"retire"_qs, fails), u"printer disposal"_qs);
        QVERIFY(holds.isHolding());
        QCOMPARE(work.pending(), QStringList{u"printer disposal"_qs});
        if (fails)
            QTest::ignoreMessage(QtWarningMsg, "printer disposal failed: refused");
        QSignalSpy drained(&work, &ExitWork::drained);
        holds.release();
        QVERIFY(drained.count() == 1 || drained.wait(5000));
        QVERIFY(work.isEmpty());

        // A task that has ended already counts not at all.
        work.track(heldStep(holds, u"done"_qs, false), u"nothing left"_qs);
        QVERIFY(work.isEmpty());
    }

    // The work of an object that is gone never resumes: it no longer holds the end.
    void workOfAnOwnerThatIsGoneIsDone()
    {
        ExitWork work;
        auto owner = std::make_unique<Lifetime>();
        ExitWork::Token step = work.hold(u"ticket change"_qs, owner->token());
        ExitWork::Token other = work.hold(u"write"_qs);
        QCOMPARE(work.pending().size(), 2);
        owner.reset();
        QCOMPARE(work.pending(), QStringList{u"write"_qs});
        other.release();
        QVERIFY(work.isEmpty());
        QCOMPARE(work.drain(10s), QStringList());
    }

    // A drain runs the loop until the last piece has ended, then returns at once.
    void aDrainWaitsForTheLastPiece()
    {
        ExitWork work;
        HoldPoints holds;
        holds.arm(0);
        work.track(heldStep(holds, u"print"_qs, false), u"print"_qs);
        ExitWork::Token write = work.hold(u"write"_qs);
        // Both end from inside the drain's loop, one after the other.
        QTimer::singleShot(0, &holds, [&] {
            holds.release();
            QTimer::singleShot(0, &holds, [&] { write.release(); });
        });
        QElapsedTimer took;
        took.start();
        QCOMPARE(work.drain(60s), QStringList());
        QVERIFY(took.elapsed() < 30000);
        QVERIFY(!holds.isHolding());
        QVERIFY(work.isEmpty());
    }

    // At the limit the drain returns what is left, in the order it was registered.
    void aDrainEndsAtItsLimitWithWhatWasCut()
    {
        ExitWork work;
        ExitWork::Token print = work.hold(u"print"_qs);
        ExitWork::Token write = work.hold(u"write"_qs);
        QCOMPARE(work.drain(50ms), QStringList({u"print"_qs, u"write"_qs}));
        QCOMPARE(work.drain(0ms), QStringList({u"print"_qs, u"write"_qs}));
    }

    // What the work uses is kept only once the end has begun, and then for good; before, a run
    // that goes on still owns it, even with work left.
    void keepsWhatTheWorkUsesOnceTheEndHasBegun()
    {
        // Before the list: what it keeps writes here when the list goes.
        bool during = false;
        bool atTheEnd = false;
        ExitWork work;
        ExitWork::Token print = work.hold(u"print"_qs);
        work.keepUntilDone(std::make_shared<Kept>(during));
        QVERIFY(during); // let go at once
        QVERIFY(!work.endHasBegun());

        work.beginEnd();
        QVERIFY(work.endHasBegun());
        work.keepUntilDone(std::make_shared<Kept>(atTheEnd));
        QTimer::singleShot(0, &work, [&] { print.release(); });
        QCOMPARE(work.drain(60s), QStringList());
        QCoreApplication::processEvents();
        QVERIFY(!atTheEnd); // the process ends now: nothing more is torn down
    }

    // An exit() of the application during the drain (an update hand-off that resumed late)
    // makes every event loop return at once: the drain still handles the events, and the work
    // left finishes.
    void anExitDuringTheDrainStopsNoWork()
    {
        const LoopsRestored restored;
        ExitWork work;
        ExitWork::Token print = work.hold(u"print"_qs);
        QTimer::singleShot(0, &work, [&] {
            QCoreApplication::exit(0);
            QTimer::singleShot(0, &work, [&] { print.release(); });
        });
        QCOMPARE(work.drain(10s), QStringList());
        QVERIFY(!print);
    }

    // A token that outlives its list releases nothing.
    void aTokenMayOutliveItsList()
    {
        ExitWork::Token left;
        {
            ExitWork work;
            left = work.hold(u"print"_qs);
        }
        left.release();
        QVERIFY(!left);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestExitWork)
#include "tst_exit_work.moc"
