// The offline queue replayed against the stand-in server through the real REST client, over a
// database file.

#include "standin_tickets_rig.h"
#include "core/async/exit_work.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <utility>

using namespace velnora;
using namespace velnora::test;

namespace {

using Rig = StandinTicketsRig;

// Table 2's server ticket loaded while online, then the internet gone.
TicketSnapshot goOffline(Rig &rig, qint64 tableId = 2)
{
    // The load has to come first: it leaves the table's ticket in the cache, and the offline edits
    // that follow are built on that copy.
    const TicketSnapshot loaded = VELNORA_AWAIT(rig.tickets().showTable(tableId));
    Rig::setInternet(false);
    return loaded;
}

// Clearing the log here drops the requests of the loading phase, so the counts a test reads later
// start with the link's return.
void goOnline(Rig &rig)
{
    Rig::setInternet(true);
    rig.server.clearLog();
}

// Body of a refused request, in compact JSON. Tests hand it to the server with a 422 and expect
// the same message in the exception and in the queue row's last error.
QByteArray refusal(const QString &message)
{
    return QJsonDocument(QJsonObject{{u"success"_s, false}, {u"message"_s, message}}).toJson(QJsonDocument::Compact);
}

// Keeps the ticket's line order and its repeats, so comparing with a list checks three things at
// once: which products are there, how often and in what order. Two equal adds give {116, 116}.
QList<qint64> productsOf(const TicketSnapshot &snapshot)
{
    QList<qint64> ids;
    for (const TicketItem &item : snapshot.items)
        ids << item.productId;
    return ids;
}

// Answers -1 for a line that is not on the ticket, a value no test expects, so a missing line
// fails the comparison instead of passing as a quantity.
qint64 quantityOf(const TicketSnapshot &snapshot, qint64 lineId)
{
    for (const TicketItem &item : snapshot.items)
        if (item.id == lineId)
            return item.quantity;
    return -1;
}


// One ticket change the panel makes online, with the server path its request goes to and what
// the server's ticket shows once it is applied (exactly once).
struct HeldChange {
    // Used both to hold the request on the server and, where requests are counted, to look up its
    // POSTs in the log.
    QString path;
    // Takes the loaded ticket as well, because the full payment reads its amount from what was
    // still owed at that moment.
    std::function<QCoro::Task<TicketSnapshot>(OfflineFirstTicketsRepository &, const TicketSnapshot &)> make;
    // Asked of the panel's local ticket, of the server's ticket and of the ticket shown after the
    // replay, always against the same loaded snapshot.
    std::function<bool(const TicketSnapshot &loaded, const TicketSnapshot &now)> appliedOnce;
    // A change that is sent twice makes the ticket differ (a line, a payment).
    bool countsRequests = false;
};

// Names are compared one by one and whatever is left falls through to the close at the end, so a
// new row name in aLateOriginalIsAppliedOnce_data needs its own branch here.
HeldChange heldChange(const QString &name)
{
    // Exactly one payment more than before, and a paid total grown by the amount. A payment
    // applied twice fails both parts. The order is tested first because its total is read next,
    // and totals are doubles, hence the 0.001 margin.
    const auto paymentsAdded = [](const TicketSnapshot &loaded, const TicketSnapshot &now, double amount) {
        return now.order && now.payments.size() == loaded.payments.size() + 1
            && std::abs(now.order->paidTotal - loaded.order->paidTotal - amount) < 0.001;
    };
    // Product 116 is not on table 2's loaded ticket, which holds 104 and 113, so a count of one
    // means the add was applied and not repeated.
    if (name == u"add")
        return {u"tables/2/items"_s,
                [](OfflineFirstTicketsRepository &tickets, const TicketSnapshot &) {
                    return tickets.addItem(2, 116, std::nullopt, {}, u"demli"_s, 3);
                },
                [](const TicketSnapshot &, const TicketSnapshot &now) { return productsOf(now).count(116) == 1; }, true};
    // A quantity is an absolute value: setting 5 twice still shows 5. The ticket cannot tell one
    // send from two, so countsRequests stays false here and for the option change and the close.
    if (name == u"quantity")
        return {u"table-items/902/quantity"_s,
                [](OfflineFirstTicketsRepository &tickets, const TicketSnapshot &) { return tickets.updateQuantity(902, 5); },
                [](const TicketSnapshot &, const TicketSnapshot &now) { return quantityOf(now, 902) == 5; }};
    if (name == u"option change")
        return {u"table-items/901/customization"_s,
                [](OfflineFirstTicketsRepository &tickets, const TicketSnapshot &) {
                    return tickets.customizeItem(901, 12, {32}, u"acısız"_s);
                },
                [](const TicketSnapshot &, const TicketSnapshot &now) {
                    for (const TicketItem &item : now.items)
                        if (item.id == 901)
                            return item.optionIds == QList<qint64>{32} && item.note == u"acısız";
                    return false;
                }};
    if (name == u"part payment")
        return {u"orders/801/payments"_s,
                [](OfflineFirstTicketsRepository &tickets, const TicketSnapshot &) {
                    return tickets.payAmount(801, u"cash"_s, 42.5);
                },
                [paymentsAdded](const TicketSnapshot &loaded, const TicketSnapshot &now) {
                    return paymentsAdded(loaded, now, 42.5);
                },
                true};
    // The whole remaining amount is paid, so besides the one added payment the order must be left
    // with nothing to pay, within the same margin.
    if (name == u"full payment")
        return {u"orders/801/payments"_s,
                [](OfflineFirstTicketsRepository &tickets, const TicketSnapshot &loaded) {
                    return tickets.payAmount(801, u"credit_card"_s, loaded.order->remaining);
                },
                [paymentsAdded](const TicketSnapshot &loaded, const TicketSnapshot &now) {
                    return paymentsAdded(loaded, now, loaded.order->remaining) && now.order->remaining < 0.001;
                },
                true};
    // A closed order leaves its table with neither order nor lines, which is all the ticket can
    // show of a close.
    return {u"orders/801/close"_s,
            [](OfflineFirstTicketsRepository &tickets, const TicketSnapshot &) { return tickets.close(801); },
            [](const TicketSnapshot &, const TicketSnapshot &now) { return !now.order && now.items.isEmpty(); }};
}

} // namespace

// The usual course of a test is to load tables while online, change them offline through the
// repository, bring the link back and run the replay. The result is then read from four places:
// the count the run answers, the rows left in the queue, the server's request log and the server's
// own ticket. Each test builds its own Rig.
class TestOfflineReplayStandin : public QObject {
    Q_OBJECT
private slots:
    // The second add is identical to the first in product, note and table, so a replay that looks
    // for an already applied line must not take the first add's line for the second's. Both rows
    // are sent and both lines exist afterwards.
    void twoEqualAddsBothArrive()
    {
        Rig rig;
        goOffline(rig, 8);
        VELNORA_AWAIT(rig.tickets().addItem(8, 116, std::nullopt, {}, u"demli"_s, 2));
        VELNORA_AWAIT(rig.tickets().addItem(8, 116, std::nullopt, {}, u"demli"_s, 2));
        goOnline(rig);
        QCOMPARE(rig.sync(), 2);
        QCOMPARE(rig.requestsTo("POST", u"tables/8/items"_s), 2);
        QCOMPARE(productsOf(rig.serverTicket(8)), (QList<qint64>{116, 116}));
        QVERIFY(rig.queue().isEmpty());
    }

    // Already on the server (by another device, or by a send whose answer was lost): not again.
    void anAppliedAddIsNotSentAgain_data()
    {
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("added elsewhere") << false;
        QTest::newRow("answer lost") << true;
    }
    void anAppliedAddIsNotSentAgain()
    {
        QFETCH(bool, answerLost);
        Rig rig;
        goOffline(rig, 8);
        // The options are queued as {34, 32}, while the line made elsewhere below is added with
        // {32, 34}. The replay has to recognise the line whatever the order of its options.
        VELNORA_AWAIT(rig.tickets().addItem(8, 104, 12, {34, 32}, u"az pişmiş"_s, 2));
        goOnline(rig);
        if (answerLost) {
            // Holding the answer means the server has already applied the add, while the client
            // still waits for it.
            rig.server.holdAnswers(u"tables/8/items"_s);
            // Kept as a running task and awaited only after the server has stopped, since the run
            // cannot finish while its answer is held.
            auto run = rig.tickets().syncPending();
            QTRY_COMPARE(rig.server.heldCount(u"tables/8/items"_s), 1);
            rig.server.stop(); // the answer never comes
            // A lost connection is not an error of the run: it answers zero finished rows. The row
            // stays queued with one attempt counted and with its sent mark, which is what lets the
            // next run look for the line before sending.
            QCOMPARE(*awaitResult(std::move(run)).value, 0);
            QCOMPARE(rig.queue().at(0).attempts, 1);
            QVERIFY(rig.queue().at(0).payload.contains(u"sent"_s));
            QCOMPARE(rig.server.start(rig.port), rig.port);
        } else {
            // Sent before (its row left behind), the line then made.
            VELNORA_AWAIT(rig.database().query(
                u"UPDATE offline_queue SET payload = json_set(payload, '$.sent', json_object('product_id', 104, "
                u"'variant_id', 12, 'option_ids', json('[34,32]'), 'note', 'az pişmiş', 'quantity', 1))"_s,
                {}));
            // Goes straight through the remote, past the queue, and after the log was cleared. It
            // is therefore the single POST counted below, which means the replay itself sends
            // none.
            VELNORA_AWAIT(rig.services->ticketsRemote->addItem(8, 104, 12, {32, 34}, u"az pişmiş"_s, 2, 1));
        }
        QCOMPARE(rig.sync(), 1);
        QCOMPARE(rig.requestsTo("POST", u"tables/8/items"_s), 1);
        QCOMPARE(productsOf(rig.serverTicket(8)), QList<qint64>{104});
        QVERIFY(rig.queue().isEmpty());
    }

    // The queue row and the snapshot of one local change are stored together: a save that fails
    // queues nothing.
    void aFailedSaveQueuesNothing_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("add") << 0;
        QTest::newRow("quantity") << 1;
        QTest::newRow("customize") << 2;
        QTest::newRow("delete") << 3;
        QTest::newRow("payment") << 4;
        QTest::newRow("order information") << 5;
    }
    void aFailedSaveQueuesNothing()
    {
        QFETCH(int, change);
        Rig rig;
        const TicketSnapshot loaded = goOffline(rig);
        // The trigger aborts any insert of table 2's cached ticket, also one that would replace
        // the existing entry. The queue row belongs to the same change, so it has to disappear
        // together with the failed save.
        VELNORA_AWAIT(rig.database().query(
            u"CREATE TEMP TRIGGER failing_save BEFORE INSERT ON cache_entries WHEN NEW.cache_key = 'ticket:2' "
            u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s,
            {}));
        OfflineFirstTicketsRepository &tickets = rig.tickets();
        // The numbers are those of the data rows above, with 5, the order information, as the
        // default. Each case hands back the unfinished task, so one awaitResult serves them all.
        const auto act = [&]() -> QCoro::Task<TicketSnapshot> {
            switch (change) {
            case 0:
                return tickets.addItem(2, 115, std::nullopt, {}, QString(), 2);
            case 1:
                return tickets.updateQuantity(901, 4);
            case 2:
                return tickets.customizeItem(901, std::nullopt, {}, u"az"_s);
            case 3:
                return tickets.deleteItem(902);
            case 4:
                return tickets.payAmount(801, u"cash"_s, 20);
            default:
                return tickets.updateMeta(801, 5, u"Ali"_s, QString());
            }
        };
        const auto outcome = awaitResult(act());
        QVERIFY(outcome.error);
        QVERIFY(rig.queue().isEmpty());
        // Still offline, so the answer comes from the cache: the failed change must not have
        // altered the stored ticket either.
        QCOMPARE(VELNORA_AWAIT(tickets.showTable(2)), loaded);
    }

    void anAppliedPaymentIsNotSentAgain_data()
    {
        QTest::addColumn<double>("onServer");
        QTest::addColumn<bool>("sent");
        // The queued payment is 50. An amount on the server that differs by 0.0005 counts as the
        // same payment and nothing is sent; one that differs by 0.002 is a different payment, so
        // the queued one goes out and the server ends with two.
        QTest::newRow("50.0005 is this one") << 50.0005 << false;
        QTest::newRow("50.002 is another") << 50.002 << true;
    }
    void anAppliedPaymentIsNotSentAgain()
    {
        QFETCH(double, onServer);
        QFETCH(bool, sent);
        Rig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.tickets().payAmount(801, u"cash"_s, 50));
        goOnline(rig);
        // A row of an earlier version, which did not mark payments: it may have been sent.
        VELNORA_AWAIT(rig.database().query(u"UPDATE offline_queue SET payload = json_remove(payload, '$.marks_sent')"_s, {}));
        // Put directly into the server's state, so it leaves no request in the log and the count
        // below covers the replay alone.
        rig.onServer().orders[2].payments.append({7001, u"cash"_s, onServer, u"31.07.2026 21:00"_s});
        // The row counts as finished either way, whether it was sent or found already applied.
        QCOMPARE(rig.sync(), 1);
        QCOMPARE(rig.requestsTo("POST", u"orders/801/payments"_s), sent ? 1 : 0);
        QCOMPARE(rig.serverTicket(2).payments.size(), sent ? 2 : 1);
    }

    // The order was closed elsewhere: fetched, nothing sent, counted.
    void rowsWithoutAnOrderCountUnsent_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("rows");
        QTest::newRow("payment") << u"payment"_s << 1;
        // Closing needs the order paid, so this case queues two rows, the payment of 255 and the
        // close. The other cases queue one.
        QTest::newRow("close") << u"close"_s << 2; // paid in full first
        QTest::newRow("meta") << u"meta"_s << 1;
    }
    void rowsWithoutAnOrderCountUnsent()
    {
        QFETCH(QString, operation);
        QFETCH(int, rows);
        Rig rig;
        goOffline(rig, 4);
        if (operation == u"meta") {
            VELNORA_AWAIT(rig.tickets().updateMeta(802, 3, u"Ali"_s, u"cam kenarı"_s));
        } else {
            VELNORA_AWAIT(rig.tickets().payAmount(802, u"cash"_s, operation == u"close" ? 255 : 20));
            if (operation == u"close")
                VELNORA_AWAIT(rig.tickets().close(802));
        }
        QCOMPARE(rig.queue().size(), rows);
        goOnline(rig);
        // Takes the order off table 4 on the server while the panel's rows still refer to order
        // 802.
        rig.floor().setOrder(Rig::business, 4, std::nullopt);
        QCOMPARE(rig.sync(), rows);
        QVERIFY(rig.changes().isEmpty());
        // One ticket read for each row: two for the payment and close, one for the others. The
        // rows are then dropped without a change being sent, and the panel's table ends without an
        // order, like the server's.
        QCOMPARE(rig.requestsTo("GET", u"tables/4/ticket"_s), rows);
        QVERIFY(rig.queue().isEmpty());
        QVERIFY(!VELNORA_AWAIT(rig.tickets().showTable(4)).order);
    }

    // A refusal is an answer from the server, so the run ends with an exception, unlike a
    // connection failure. The refused row stays at the head of the queue and blocks the add behind
    // it, which keeps zero attempts over all three runs.
    void aRefusedQuantityStopsEveryRunThere()
    {
        Rig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.tickets().updateQuantity(901, 3));
        VELNORA_AWAIT(rig.tickets().addItem(2, 116, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        rig.server.answerWith(u"table-items/901/quantity"_s, 422, refusal(u"Adet değiştirilemez."_s));
        for (int run = 1; run <= 3; ++run) {
            const auto outcome = awaitResult(rig.tickets().syncPending());
            QVERIFY(outcome.errorAs<ApiException>());
            QCOMPARE(outcome.errorAs<ApiException>()->message, u"Adet değiştirilemez."_s);
            const auto rows = rig.queue();
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0).type, u"ticket_quantity"_s);
            // Each run tries the head row once more and counts it: 1, 2, 3. The row is not given
            // up within these runs.
            QCOMPARE(rows.at(0).attempts, run);
            QCOMPARE(rows.at(0).lastError, u"Adet değiştirilemez."_s);
            QCOMPARE(rows.at(1).attempts, 0);
            // The flag has to fall when the run ends in an exception as well, not only after a
            // full replay.
            QVERIFY(!rig.tickets().isSyncing());
        }
        QCOMPARE(rig.requestsTo("POST", u"tables/2/items"_s), 0);
    }

    void aConnectionFailureMidRunAnswersTheCountSoFar()
    {
        Rig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.tickets().updateQuantity(901, 3));
        VELNORA_AWAIT(rig.tickets().customizeItem(902, std::nullopt, {}, u"buzlu"_s));
        VELNORA_AWAIT(rig.tickets().updateQuantity(902, 4));
        goOnline(rig);
        rig.server.answerWith(u"table-items/902/customization"_s, 503);
        QCOMPARE(rig.sync(), 1);
        auto rows = rig.queue();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).type, u"ticket_customize"_s);
        QCOMPARE(rows.at(0).attempts, 1);
        QCOMPARE(rig.requestsTo("PUT", u"table-items/902/quantity"_s), 0);

        // With the server answering normally again, the next run starts at the row that failed and
        // finishes the remaining two in their order.
        rig.server.clearControls();
        QCOMPARE(rig.sync(), 2);
        const TicketSnapshot server = rig.serverTicket(2);
        QCOMPARE(quantityOf(server, 901), 3);
        QCOMPARE(quantityOf(server, 902), 4);
        QCOMPARE(server.items.at(1).note, u"buzlu"_s);
    }

    void anotherTypeIsUntouched()
    {
        Rig rig;
        // Queued before the ticket change, so the foreign row is the older one. The replay has to
        // pass over it, neither counting it nor adding an attempt, and still send the ticket row
        // behind it.
        VELNORA_AWAIT(rig.database().enqueueText(u"print-1"_s, R"({"table_id":8})", Rig::business, u"print_job"_s));
        goOffline(rig);
        VELNORA_AWAIT(rig.tickets().updateMeta(801, 4, u"Ali"_s, QString()));
        goOnline(rig);
        QCOMPARE(rig.sync(), 1);
        const auto rows = rig.queue();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).type, u"print_job"_s);
        QCOMPARE(rows.at(0).attempts, 0);
        QCOMPARE(rig.serverTicket(2).order->waiterName, u"Ali"_s);
    }

    void aDeleteOfALineAlreadyGoneCounts_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::newRow("gone") << false;
        QTest::newRow("paid line still there") << true;
    }
    void aDeleteOfALineAlreadyGoneCounts()
    {
        QFETCH(bool, paid);
        Rig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.tickets().deleteItem(902));
        goOnline(rig);
        QList<standin::StandinTables::Line> &lines = rig.onServer().orders[2].lines;
        if (paid)
            lines[1].paid = true;
        else
            lines.removeAt(1); // deleted before, its answer lost
        // The two cases differ in what a refused delete means. If the line is gone, the aim is
        // reached, so one run counts the row and empties the queue. If the line is still there
        // because it is paid, every run fails with the server's message and the row stays, so a
        // second run checks that its attempts go on counting.
        for (int run = 1; run <= (paid ? 2 : 1); ++run) {
            const auto outcome = awaitResult(rig.tickets().syncPending());
            if (!paid) {
                QCOMPARE(*outcome.value, 1);
                QVERIFY(rig.queue().isEmpty());
                QCOMPARE(productsOf(VELNORA_AWAIT(rig.tickets().showTable(2))), QList<qint64>{104});
                continue;
            }
            QVERIFY(outcome.errorAs<ApiException>());
            QCOMPARE(outcome.errorAs<ApiException>()->message, u"Ödenmiş ürün silinemez."_s);
            QCOMPARE(rig.queue().size(), 1);
            QCOMPARE(rig.queue().at(0).attempts, run);
        }
    }

    void preparingStopsAtTheSecondOfFiveTables()
    {
        Rig rig;
        rig.server.clearLog();
        rig.server.answerWith(u"tables/2/ticket"_s, 503);
        VELNORA_AWAIT(rig.tickets().prepareOfflineData({1, 2, 3, 4, 5}));
        QCOMPARE(rig.requestsTo("GET", u"tables/1/ticket"_s), 1);
        // At least once leaves room for a repeated read of the failing table. What matters is the
        // loop below: no request goes to tables 3, 4 or 5.
        QVERIFY(rig.requestsTo("GET", u"tables/2/ticket"_s) >= 1);
        for (const standin::LoggedRequest &request : rig.server.requests())
            QVERIFY2(request.path == u"tables/1/ticket" || request.path == u"tables/2/ticket",
                     qPrintable(request.path));
        // What was loaded before the failure stays usable offline: table 1 is in the cache, table
        // 3 was not reached.
        QVERIFY(VELNORA_AWAIT(rig.database().readCache(Rig::business, u"ticket:1"_s)));
        QVERIFY(!VELNORA_AWAIT(rig.database().readCache(Rig::business, u"ticket:3"_s)));
    }

    // A run held on an applied add while, offline, the same add and payment are made again, a
    // line whose add is still listed is deleted and another line changed: each change reaches
    // the server once.
    void editsDuringAHeldRunReachTheServerOnce()
    {
        Rig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.tickets().addItem(2, 115, std::nullopt, {}, QString(), 3));                   // A
        const TicketSnapshot withB = VELNORA_AWAIT(rig.tickets().addItem(2, 116, std::nullopt, {}, QString(), 3)); // B
        VELNORA_AWAIT(rig.tickets().payAmount(801, u"cash"_s, 40));                                      // P
        // The id the panel gave the line by itself. The server does not know it yet, because B's
        // add is still waiting in the queue.
        const qint64 lineB = withB.items.last().id;
        goOnline(rig);

        rig.server.holdAnswers(u"tables/2/items"_s);
        // The run starts with three rows listed, A, B and P, and stops at A, which the server has
        // applied without answering.
        auto run = rig.tickets().syncPending();
        QTRY_COMPARE(rig.server.heldCount(u"tables/2/items"_s), 1);

        Rig::setInternet(false);
        VELNORA_AWAIT(rig.tickets().addItem(2, 115, std::nullopt, {}, QString(), 3)); // A again
        VELNORA_AWAIT(rig.tickets().payAmount(801, u"cash"_s, 40));                  // P again
        // Deleting a line that exists only locally takes its add out of the queue. The held run
        // listed that add before, so it must notice that the row is gone and not send it.
        VELNORA_AWAIT(rig.tickets().deleteItem(lineB));
        VELNORA_AWAIT(rig.tickets().updateQuantity(901, 4));
        Rig::setInternet(true);
        rig.server.release(u"tables/2/items"_s);
        const auto first = awaitResult(std::move(run));
        QVERIFY(first.value);
        QCOMPARE(*first.value, 2); // A and P; B's row left the queue meanwhile
        // The rows queued during the hold, the second A, the second P and the quantity of 901, are
        // left for this next run. In all that makes two adds, two payments and one quantity on the
        // server, with product 116 missing.
        QCOMPARE(rig.sync(), 3);
        QVERIFY(rig.queue().isEmpty());

        QCOMPARE(rig.requestsTo("POST", u"tables/2/items"_s), 2);
        QCOMPARE(rig.requestsTo("POST", u"orders/801/payments"_s), 2);
        QCOMPARE(rig.requestsTo("PUT", u"table-items/901/quantity"_s), 1);
        const TicketSnapshot server = rig.serverTicket(2);
        QCOMPARE(productsOf(server), (QList<qint64>{104, 113, 115, 115}));
        QCOMPARE(quantityOf(server, 901), 4);
        QCOMPARE(server.payments.size(), 2);
    }

    // The online request is held past the panel's time-out and reaches the server later: before
    // the replay runs, or once the link is back, after the replay's first request (where the
    // replay read the ticket before). The server and the panel's ticket hold the change once.
    void aLateOriginalIsAppliedOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("afterReconnect");
        // Six changes, each with the late request arriving at two moments, give twelve rows.
        for (const char *change : {"add", "quantity", "option change", "part payment", "full payment", "close"}) {
            QTest::addRow("%s, before the replay", change) << QString::fromLatin1(change) << false;
            QTest::addRow("%s, after the link is back", change) << QString::fromLatin1(change) << true;
        }
    }
    void aLateOriginalIsAppliedOnce()
    {
        QFETCH(QString, change);
        QFETCH(bool, afterReconnect);
        const HeldChange held = heldChange(change);
        Rig rig;
        rig.rebuild(ServiceTiming{std::chrono::milliseconds(300), std::chrono::milliseconds(50)});
        // Paid through the remote before the ticket is loaded, so the loaded snapshot already
        // shows a paid order and the queue holds nothing but the close.
        if (change == u"close") // paid in full elsewhere first
            VELNORA_AWAIT(rig.services->ticketsRemote->payAmount(801, u"cash"_s, rig.serverTicket(2).order->remaining));
        const TicketSnapshot loaded = VELNORA_AWAIT(rig.tickets().showTable(2));

        // Holds the request before the server applies it, unlike holdAnswers, which lets it be
        // applied and keeps back only the answer.
        rig.server.holdRequests(held.path);
        const auto local = awaitResult(held.make(rig.tickets(), loaded)); // times out, made locally
        QVERIFY(local.value);
        // The change now exists twice: as the original request waiting at the server and as a row
        // in the queue. Only one of them may take effect.
        QCOMPARE(rig.server.heldRequestCount(held.path), 1);
        QCOMPARE(rig.queue().size(), 1);
        QVERIFY(held.appliedOnce(loaded, *local.value));

        bool released = false;
        if (afterReconnect) {
            // New requests pass from here on, while the one already held stays held until it is
            // released. The replay can thus reach the server ahead of the original.
            rig.server.stopHoldingRequests(held.path);
            // Called for each answered request. The exchange returns the old flag, so only the
            // first answer releases the original: the replay has by then read a ticket that does
            // not show the change yet.
            rig.server.answered = [&](const standin::LoggedRequest &) {
                if (!std::exchange(released, true))
                    rig.server.releaseRequests(held.path);
            };
        } else {
            rig.server.releaseRequests(held.path);
            released = true;
            QVERIFY(held.appliedOnce(loaded, rig.serverTicket(2)));
        }

        const auto run = awaitResult(rig.tickets().syncPending());
        // Removed before the checks below send requests of their own, and before the captured
        // locals go out of scope.
        rig.server.answered = {};
        QVERIFY(released);
        // Rethrown to put the server's message into the test's failure; the value read below
        // exists only when the run did not fail.
        if (run.error) {
            try {
                std::rethrow_exception(run.error);
            } catch (const ApiException &error) {
                QFAIL(qPrintable(u"the replay stopped: "_s + error.message));
            }
        }
        QCOMPARE(*run.value, 1);
        QVERIFY(rig.queue().isEmpty());
        // The one POST is the original, so the replay must have found the change on the server and
        // sent nothing.
        if (held.countsRequests)
            QCOMPARE(rig.requestsTo("POST", held.path), 1);
        const TicketSnapshot server = rig.serverTicket(2);
        QVERIFY2(held.appliedOnce(loaded, server), qPrintable(ticketContent(server)));
        // Going offline makes the table come from the cache, which shows whether the replay also
        // stored the server's ticket there without adding its local change a second time.
        Rig::setInternet(false);
        const TicketSnapshot shown = VELNORA_AWAIT(rig.tickets().showTable(2));
        QVERIFY2(held.appliedOnce(loaded, shown), qPrintable(ticketContent(shown)));
        QCOMPARE(ticketContent(shown), ticketContent(server));
    }

    // An add whose request may have reached the server is sent again only once the server has
    // answered for the whole window, its ticket read right before; the change queued behind it
    // follows it. Here the timed-out request itself never reaches the server.
    void aPossiblySentAddWaitsForItsOriginal()
    {
        const auto window = std::chrono::milliseconds(400);
        Rig rig;
        rig.rebuild(ServiceTiming{std::chrono::milliseconds(300), window});
        VELNORA_AWAIT(rig.tickets().showTable(2));
        rig.server.holdRequests(u"tables/2/items"_s);
        const TicketSnapshot added = VELNORA_AWAIT(rig.tickets().addItem(2, 116, std::nullopt, {}, QString(), 3));
        QCOMPARE(productsOf(added).count(116), 1);
        Rig::setInternet(false);
        VELNORA_AWAIT(rig.tickets().updateQuantity(902, 5));
        goOnline(rig);
        // Lets later requests through without releasing the held one, so the original stays away
        // for good and the replay has to send the add itself.
        rig.server.stopHoldingRequests(u"tables/2/items"_s);

        struct Seen {
            QString request;
            qint64 atMs;
            bool waiting;
            bool holdsTheExit;
        };
        QList<Seen> seen;
        QElapsedTimer clock;
        clock.start();
        // Records the state of the panel at the moment of each answer, since waiting and sending
        // can only be told apart while the run is under way.
        rig.server.answered = [&](const standin::LoggedRequest &request) {
            seen.append({QString::fromLatin1(request.method) + u' ' + request.path, clock.elapsed(),
                         rig.tickets().isWaitingForLateRequests(),
                         ExitWork::instance().pending().contains(u"offline queue replay"_s)});
        };
        QCOMPARE(rig.sync(), 2);
        rig.server.answered = {};

        QStringList order;
        for (const Seen &entry : seen)
            order << entry.request;
        // The first read finds no line, the second, after the window, still finds none, and only
        // then is the add sent. The quantity change is for another line but keeps its place behind
        // the add.
        QCOMPARE(order, (QStringList{u"GET tables/2/ticket"_s, u"GET tables/2/ticket"_s, u"POST tables/2/items"_s,
                                     u"PUT table-items/902/quantity"_s}));
        // The panel may end while it waits, not while it sends.
        QVERIFY(seen.at(0).waiting);
        QVERIFY(!seen.at(0).holdsTheExit);
        QVERIFY(!seen.at(2).waiting);
        QVERIFY(seen.at(2).holdsTheExit);
        // With a window of 400 ms, the second read has to be answered at least 400 ms after the
        // first.
        QVERIFY2(seen.at(1).atMs - seen.at(0).atMs >= window.count(),
                 qPrintable(u"read again after %1 ms"_s.arg(seen.at(1).atMs - seen.at(0).atMs)));
        const TicketSnapshot server = rig.serverTicket(2);
        QCOMPARE(productsOf(server).count(116), 1);
        QCOMPARE(quantityOf(server, 902), 5);
        QVERIFY(rig.queue().isEmpty());
    }

    // While the replay waits for a late request, the table shows its local ticket, and a change
    // made meanwhile is queued behind and follows in the same run.
    void changesDuringTheWaitStayLocalAndFollow()
    {
        Rig rig;
        rig.rebuild(ServiceTiming{std::chrono::milliseconds(300), std::chrono::milliseconds(50)});
        VELNORA_AWAIT(rig.tickets().showTable(2));
        rig.server.holdRequests(u"tables/2/items"_s);
        const TicketSnapshot added = VELNORA_AWAIT(rig.tickets().addItem(2, 116, std::nullopt, {}, QString(), 3));
        rig.server.stopHoldingRequests(u"tables/2/items"_s);
        rig.server.clearLog();

        // The wait's first read held: the run waits there.
        rig.server.holdAnswers(u"tables/2/ticket"_s);
        auto run = rig.tickets().syncPending();
        QTRY_COMPARE(rig.server.heldCount(u"tables/2/ticket"_s), 1);
        QVERIFY(rig.tickets().isWaitingForLateRequests());
        // The link is up, yet the table must show the local ticket: the server's would lack the
        // line that is still being waited for.
        const TicketSnapshot shown = VELNORA_AWAIT(rig.tickets().showTable(2));
        QCOMPARE(ticketContent(shown), ticketContent(added));
        const TicketSnapshot changed = VELNORA_AWAIT(rig.tickets().updateQuantity(902, 7));
        QCOMPARE(quantityOf(changed, 902), 7);
        QCOMPARE(productsOf(changed).count(116), 1);
        QCOMPARE(rig.changes(), QStringList());
        // Still the single read of the run itself, so neither showing the table nor changing the
        // quantity went to the server.
        QCOMPARE(rig.requestsTo("GET", u"tables/2/ticket"_s), 1);
        rig.server.release(u"tables/2/ticket"_s);

        const auto replayed = awaitResult(std::move(run));
        QVERIFY(replayed.value);
        // Two rows from one run: the add it started with and the quantity queued while it waited.
        QCOMPARE(*replayed.value, 2);
        QVERIFY(rig.queue().isEmpty());
        QCOMPARE(rig.changes(), (QStringList{u"POST tables/2/items"_s, u"PUT table-items/902/quantity"_s}));
        const TicketSnapshot server = rig.serverTicket(2);
        QCOMPARE(productsOf(server).count(116), 1);
        QCOMPARE(quantityOf(server, 902), 7);
        // Once the run has ended, the ticket is the server's again.
        VELNORA_AWAIT(rig.tickets().updateQuantity(902, 8));
        QCOMPARE(quantityOf(rig.serverTicket(2), 902), 8);
    }

    // Offline edits, payments and a close on tables, a new process on the file, the replay: the
    // server holds what the panel showed.
    void endToEndOnADatabaseFile()
    {
        Rig rig;
        VELNORA_AWAIT(rig.tickets().showTable(2));
        VELNORA_AWAIT(rig.tickets().showTable(4));
        goOffline(rig, 8);
        // Taken as a starting count because the sample already has closed orders. The check at the
        // end expects one more, that of table 4.
        const int closedBefore = int(rig.onServer().closed.size());

        // Table 2: lines added, changed and dropped, two payments, the order information.
        VELNORA_AWAIT(rig.tickets().addItem(2, 104, 12, {34, 32}, u"az pişmiş"_s, 3));
        TicketSnapshot two = VELNORA_AWAIT(rig.tickets().addItem(2, 116, std::nullopt, {}, QString(), 3, 2));
        const qint64 tea = two.items.last().id;
        // The line is still local, so its new quantity goes into the queued add instead of a row
        // of its own.
        VELNORA_AWAIT(rig.tickets().updateQuantity(tea, 3));
        two = VELNORA_AWAIT(rig.tickets().addItem(2, 118, std::nullopt, {}, QString(), 3));
        // An add and the delete of its line cancel out, so the server hears nothing of product
        // 118.
        VELNORA_AWAIT(rig.tickets().deleteItem(two.items.last().id));
        VELNORA_AWAIT(rig.tickets().updateQuantity(901, 3));
        VELNORA_AWAIT(rig.tickets().customizeItem(902, std::nullopt, {}, u"buzlu"_s));
        VELNORA_AWAIT(rig.tickets().payAmount(801, u"cash"_s, 100));
        VELNORA_AWAIT(rig.tickets().payItems(801, u"credit_card"_s, ItemUnits{{902, 2}}));
        VELNORA_AWAIT(rig.tickets().updateMeta(801, 4, u"Ali"_s, u"pencere"_s));

        // Table 4: a line, paid in full, closed.
        const TicketSnapshot four = VELNORA_AWAIT(rig.tickets().addItem(4, 113, std::nullopt, {}, QString(), 2));
        // The remaining amount is read after the new line was added, so the payment covers that
        // line too and the order can be closed.
        VELNORA_AWAIT(rig.tickets().payAmount(802, u"cash"_s, four.order->remaining));
        VELNORA_AWAIT(rig.tickets().close(802));

        // Table 8: an order opened offline, its line changed, its information set.
        const TicketSnapshot eight = VELNORA_AWAIT(rig.tickets().addItem(8, 115, std::nullopt, {}, u"sade"_s, 2));
        QCOMPARE(eight.order->orderCode, u"YEREL-8"_s);
        VELNORA_AWAIT(rig.tickets().updateQuantity(eight.items.last().id, 2));
        // The order was opened offline, so its id is a local one. The replay has to apply this
        // information to the order that the server creates for table 8.
        VELNORA_AWAIT(rig.tickets().updateMeta(eight.order->id, 3, u"Zehra"_s, QString()));

        QMap<qint64, QString> local;
        for (qint64 table : {2, 4, 8})
            local.insert(table, ticketContent(VELNORA_AWAIT(rig.tickets().showTable(table))));

        // A new process on the file: the same tickets from the cache, then the replay.
        rig.rebuild();
        Rig::setInternet(false);
        for (qint64 table : {2, 4, 8})
            QCOMPARE(ticketContent(VELNORA_AWAIT(rig.tickets().showTable(table))), local.value(table));
        goOnline(rig);
        // Table 2 has seven rows (two adds, a quantity, a customization, two payments, the
        // information), table 4 has three (add, payment, close) and table 8 has two (add,
        // information).
        QCOMPARE(rig.queue().size(), 12); // the dropped line's add and the local line's edits queue nothing
        QCOMPARE(rig.sync(), 12);
        QVERIFY(rig.queue().isEmpty());
        for (qint64 table : {2, 4, 8}) {
            // The tickets recorded before the restart are the measure: the server and then the
            // panel must show the same content, table 4 being empty in both.
            QCOMPARE(ticketContent(rig.serverTicket(table)), local.value(table));
            QCOMPARE(ticketContent(VELNORA_AWAIT(rig.tickets().showTable(table))), local.value(table));
        }
        QCOMPARE(int(rig.onServer().closed.size()), closedBefore + 1);
        // Products 104 and 116. A third POST would mean that the dropped line was sent, or an add
        // repeated.
        QCOMPARE(rig.changes().count(u"POST tables/2/items"_s), 2);
    }
};

VELNORA_TEST_MAIN(TestOfflineReplayStandin)
#include "tst_offline_replay_standin.moc"
