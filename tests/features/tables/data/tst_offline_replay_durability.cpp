// A replaying process killed while the server holds the answer of a change it has applied, the
// in-flight line changed offline in between, then restarted until its queue is empty: every
// operation ends applied once.

#include "standin_tickets_rig.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

#include <functional>

using namespace velnora;
using namespace velnora::test;

namespace {

using Rig = StandinTicketsRig;
using Edits = std::function<void(Rig &)>;
using Check = std::function<void(Rig &)>;

struct Scenario {
    Edits offline;       // queued in the test's own process, offline
    QByteArray method;   // the kill point: the request whose answer the server holds
    QString path;
    QStringList between; // the worker's edit between runs ("quantity 3", "delete"), none: none
    qint64 editedTable = 0;
    int sends = 1;       // requests to the kill point in all (an absolute change may go twice)
    Check check;
    // Instead of the held answer: killed once the first replayed row's snapshot is saved.
    bool killAfterSave = false;
    // A second kill point in the next run (its path found on the server), then a second edit.
    std::function<QString(Rig &)> secondPath;
    QStringList secondBetween;
};

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the worker; the caller lets the event loop run (the stand-in answers in this process).
std::unique_ptr<QProcess> startWorker(const QStringList &args, const QByteArray &input, bool killAfterSave = false)
{
    auto process = std::make_unique<QProcess>();
    if (killAfterSave) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VELNORA_KILL_AFTER_SAVE"_s, u"1"_s);
        process->setProcessEnvironment(environment);
    }
    process->setProgram(QStringLiteral(VELNORA_OFFLINE_REPLAY_WORKER));
    process->setArguments(args);
    process->start();
    if (!process->waitForStarted(10000))
        return nullptr;
    process->write(input);
    process->closeWriteChannel();
    return process;
}

Finished awaitWorker(QProcess &process)
{
    QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return Finished{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                    QString::fromUtf8(process.readAllStandardOutput()),
                    QString::fromUtf8(process.readAllStandardError())};
}

QByteArray signIn()
{
    const standin::StandinAccount &ayse = standin::sampleAccounts().at(0);
    return (ayse.email + u'\n' + ayse.password + u'\n').toUtf8();
}

int count(const TicketSnapshot &snapshot, qint64 productId)
{
    int n = 0;
    for (const TicketItem &item : snapshot.items)
        n += item.productId == productId ? 1 : 0;
    return n;
}

const TicketItem *lineOf(const TicketSnapshot &snapshot, qint64 productId)
{
    for (const TicketItem &item : snapshot.items)
        if (item.productId == productId)
            return &item;
    return nullptr;
}

Scenario addOnTable8(QStringList between, Check check)
{
    Scenario s;
    s.offline = [](Rig &rig) { VELNORA_AWAIT(rig.tickets().addItem(8, 115, std::nullopt, {}, u"sade"_s, 2)); };
    s.method = "POST";
    s.path = u"tables/8/items"_s;
    s.between = std::move(between);
    s.editedTable = 8;
    s.check = std::move(check);
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestOfflineReplayDurability : public QObject {
    Q_OBJECT
private slots:
    void killedWhileTheAnswerIsHeld_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::newRow("add") << addOnTable8({}, [](Rig &rig) {
            const TicketSnapshot server = rig.serverTicket(8);
            QCOMPARE(count(server, 115), 1);
            QCOMPARE(lineOf(server, 115)->quantity, 1);
        });
        QTest::newRow("add, its line then changed") << addOnTable8({u"quantity"_s, u"3"_s}, [](Rig &rig) {
            const TicketSnapshot server = rig.serverTicket(8);
            QCOMPARE(count(server, 115), 1);
            QCOMPARE(lineOf(server, 115)->quantity, 3);
        });
        QTest::newRow("add, its line then deleted") << addOnTable8({u"delete"_s}, [](Rig &rig) {
            QCOMPARE(count(rig.serverTicket(8), 115), 0);
            QCOMPARE(rig.changes().filter(u"DELETE table-items/"_s).size(), 1);
        });

        Scenario payment;
        payment.offline = [](Rig &rig) { VELNORA_AWAIT(rig.tickets().payAmount(801, u"cash"_s, 50)); };
        payment.method = "POST";
        payment.path = u"orders/801/payments"_s;
        payment.check = [](Rig &rig) {
            const TicketSnapshot server = rig.serverTicket(2);
            QCOMPARE(server.payments.size(), 1);
            QCOMPARE(server.payments.at(0).amount, 50.0);
        };
        QTest::newRow("payment") << payment;

        Scenario deletion;
        deletion.offline = [](Rig &rig) { VELNORA_AWAIT(rig.tickets().deleteItem(902)); };
        deletion.method = "DELETE";
        deletion.path = u"table-items/902"_s;
        deletion.sends = 2; // the second is refused, the line being gone
        deletion.check = [](Rig &rig) {
            const TicketSnapshot server = rig.serverTicket(2);
            QCOMPARE(server.items.size(), 1);
            QCOMPARE(server.items.at(0).id, 901);
        };
        QTest::newRow("delete") << deletion;

        Scenario quantity;
        quantity.offline = [](Rig &rig) { VELNORA_AWAIT(rig.tickets().updateQuantity(901, 5)); };
        quantity.method = "PUT";
        quantity.path = u"table-items/901/quantity"_s;
        quantity.sends = 2;
        quantity.check = [](Rig &rig) {
            const TicketSnapshot server = rig.serverTicket(2);
            QCOMPARE(server.items.size(), 2);
            QCOMPARE(server.items.at(0).quantity, 5);
        };
        QTest::newRow("quantity") << quantity;

        Scenario close;
        close.offline = [](Rig &rig) {
            VELNORA_AWAIT(rig.tickets().payAmount(802, u"cash"_s, 255));
            VELNORA_AWAIT(rig.tickets().close(802));
        };
        close.method = "POST";
        close.path = u"orders/802/close"_s;
        close.check = [](Rig &rig) {
            QVERIFY(!rig.serverTicket(4).order);
            const auto &closed = rig.onServer().closed;
            QCOMPARE(closed.size(), 2); // the sample's one and this
            QCOMPARE(closed.last().order.id, 802);
            QCOMPARE(closed.last().order.payments.size(), 1);
        };
        QTest::newRow("close") << close;

        // The line's quantity brought to the payload is itself interrupted, with edits between.
        Scenario twice = addOnTable8({u"quantity"_s, u"3"_s}, [](Rig &rig) {
            const TicketSnapshot server = rig.serverTicket(8);
            QCOMPARE(count(server, 115), 1);
            QCOMPARE(lineOf(server, 115)->quantity, 5);
        });
        twice.secondPath = [](Rig &rig) {
            return u"table-items/"_s + QString::number(lineOf(rig.serverTicket(8), 115)->id) + u"/quantity"_s;
        };
        twice.secondBetween = {u"quantity"_s, u"5"_s};
        QTest::newRow("add, its quantity change interrupted too") << twice;

        // Killed between the snapshot save and the row's removal.
        Scenario savedAdd = addOnTable8({}, [](Rig &rig) {
            QCOMPARE(count(rig.serverTicket(8), 115), 1);
        });
        savedAdd.killAfterSave = true;
        QTest::newRow("add, killed after the save") << savedAdd;
        payment.killAfterSave = true;
        QTest::newRow("payment, killed after the save") << payment;
        close.killAfterSave = true;
        close.check = [](Rig &rig) {
            QVERIFY(!rig.serverTicket(4).order);
            QCOMPARE(rig.requestsTo("POST", u"orders/802/payments"_s), 1);
            QCOMPARE(rig.onServer().closed.last().order.payments.size(), 1);
        };
        QTest::newRow("payment and close, killed after the payment's save") << close;
    }
    void killedWhileTheAnswerIsHeld()
    {
        QFETCH(Scenario, scenario);
        Rig rig;
        for (qint64 table : {2, 4, 8})
            VELNORA_AWAIT(rig.tickets().showTable(table));
        Rig::setInternet(false);
        scenario.offline(rig);
        Rig::setInternet(true);
        const QByteArray token = VELNORA_AWAIT(rig.services->auth->accessToken()).value_or(QString()).toUtf8();
        rig.services.reset(); // this process lets go of the file
        rig.server.clearLog();
        const QStringList sync{u"sync"_s, rig.server.baseUrl(), rig.file()};

        const auto killedWhileHeld = [&](const QString &path) {
            // Killed once the server has applied the request and holds its answer.
            rig.server.holdAnswers(path);
            std::unique_ptr<QProcess> worker = startWorker(sync, signIn());
            QVERIFY(worker);
            QTRY_COMPARE_WITH_TIMEOUT(rig.server.heldCount(path), 1, 30000);
            worker->kill(); // SIGKILL
            QCOMPARE(awaitWorker(*worker).exitCode, -1);
            rig.server.clearControls();
        };
        const auto editBetween = [&](const QStringList &edit) {
            // The server gone (its state kept): the table from the cache, the line changed.
            rig.server.stop();
            std::unique_ptr<QProcess> worker = startWorker(
                QStringList{u"edit"_s, rig.server.baseUrl(), rig.file(), QString::number(scenario.editedTable)} + edit,
                token + '\n');
            QVERIFY(worker);
            const Finished edited = awaitWorker(*worker);
            QVERIFY2(edited.exitCode == 0, qPrintable(edited.err));
            QCOMPARE(rig.server.start(rig.port), rig.port);
        };

        if (scenario.killAfterSave) {
            std::unique_ptr<QProcess> first = startWorker(sync, signIn(), true);
            QVERIFY(first);
            QCOMPARE(awaitWorker(*first).exitCode, -1);
        } else {
            killedWhileHeld(scenario.path);
        }
        if (!scenario.between.isEmpty())
            editBetween(scenario.between);
        if (scenario.secondPath) {
            killedWhileHeld(scenario.secondPath(rig));
            editBetween(scenario.secondBetween);
        }

        bool empty = false;
        for (int run = 0; run < 4 && !empty; ++run) {
            std::unique_ptr<QProcess> again = startWorker(sync, signIn());
            QVERIFY(again);
            const Finished finished = awaitWorker(*again);
            QVERIFY2(finished.exitCode == 0, qPrintable(finished.err));
            empty = finished.out.trimmed().endsWith(u"left 0"_s);
        }
        QVERIFY(empty);
        QCOMPARE(rig.requestsTo(scenario.method, scenario.path), scenario.sends);
        scenario.check(rig);
    }
};

VELNORA_TEST_MAIN(TestOfflineReplayDurability)
#include "tst_offline_replay_durability.moc"
