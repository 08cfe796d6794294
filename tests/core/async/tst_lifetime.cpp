/*
 * Checks that a coroutine awaiting through its object's Lifetime gets the value or the exception
 * while the object lives, and does not resume once it is destroyed. Worker writes each outcome to
 * a Record owned by the test, which can therefore be read after the worker is gone. The last test
 * asks the same of a query whose database is closed.
 */
#include "core/async/lifetime.h"
#include "core/storage/local_database.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace velnora;
using namespace std::chrono_literals;

namespace {

// What the steps of a worker did; outlives the worker.
struct Record {
    bool resumed = false;
    bool failed = false;
    int value = 0;
};

class Worker {
public:
    explicit Worker(Record &record) : record_(record) {}

    QCoro::Task<void> wait(std::chrono::milliseconds length)
    {
        // The next line reads a member, so resuming after the worker's end would touch freed
        // memory; the guard prevents that.
        co_await lifetime_.guard(QCoro::sleepFor(length));
        record_.resumed = true;
    }

    QCoro::Task<void> fail()
    {
        try {
            // The exception passes through the guard into this catch, which writes through a
            // member as well, so a failure must not resume a dead worker either.
            co_await lifetime_.guard(failing());
        } catch (const std::runtime_error &) {
            record_.failed = true;
        }
    }

    QCoro::Task<void> compute()
    {
        record_.value = co_await lifetime_.guard(answer());
    }

private:
    // Static, so the inner coroutine uses no member and may run on after the worker is destroyed.
    static QCoro::Task<void> failing()
    {
        // Makes the caller suspend first, which leaves a moment in which the worker can be
        // destroyed.
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("refused");
    }
    static QCoro::Task<int> answer()
    {
        co_await QCoro::sleepFor(1ms);
        co_return 42;
    }

    Record &record_;
    Lifetime lifetime_;
};

} // namespace

class LifetimeTest : public QObject {
    Q_OBJECT

private slots:
    void aLivingObjectGetsTheValueAndTheFailure()
    {
        Record record;
        Worker worker(record);
        worker.compute();
        worker.fail();
        worker.wait(1ms);
        QTRY_VERIFY(record.resumed);
        QCOMPARE(record.value, 42);
        QVERIFY(record.failed);
    }

    void aDestroyedObjectIsNeverResumed_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("value") << 0;
        QTest::newRow("failure") << 1;
        QTest::newRow("nothing") << 2;
    }

    void aDestroyedObjectIsNeverResumed()
    {
        QFETCH(int, step);
        Record record;
        auto worker = std::make_unique<Worker>(record);
        if (step == 0)
            worker->compute();
        else if (step == 1)
            worker->fail();
        else
            worker->wait(1ms);
        // The step has run up to its 1 ms sleep, and no event loop has turned since, so it is
        // still waiting when the worker goes.
        worker.reset();
        QTest::qWait(30);
        QVERIFY(!record.resumed);
        QVERIFY(!record.failed);
        QCOMPARE(record.value, 0);
    }

    // A database closed while a statement runs resumes none of its callers.
    void aClosedDatabaseResumesNoCaller()
    {
        QTemporaryDir folder;
        auto database = std::make_unique<LocalDatabase>(folder.filePath(QStringLiteral("queue.db")));
        bool resumed = false;
        auto caller = [](LocalDatabase &db, bool &flag) -> QCoro::Task<void> {
            co_await db.query(QStringLiteral("SELECT 1"), {});
            flag = true;
        };
        caller(*database, resumed);
        // The query was issued but the event loop has not run yet, so the caller is still
        // suspended here.
        database.reset();
        QTest::qWait(30);
        QVERIFY(!resumed);
    }
};

VELNORA_TEST_GUILESS_MAIN(LifetimeTest)
#include "tst_lifetime.moc"
