/*
 * Tests the replay of ticket edits that were queued while the server could not be reached. A
 * typical case loads a table, makes the scripted remote fail, edits through the repository so that
 * rows land in offline_queue, lifts the failure and runs syncPending. The outcome is then read
 * from places that must agree: the count or error of the run, the rows left in the queue with
 * their attempts, and the remote's tables and call log. Later cases hold a server call open to let
 * an edit and a replay, or two replays, overlap.
 */
#include "scripted_tickets_remote.h"

#include "core/json/json_format_error.h"
#include "core/json/ordered_json.h"
#include "test_main.h"

#include <QtTest>

#include <map>

using namespace velnora;
using namespace velnora::test;

namespace {

// Goes offline with table 3 loaded (and its server ticket as it stands).
TicketSnapshot goOffline(TicketsRig &rig, qint64 tableId = 3)
{
    // The load has to come before the failure is set, because the offline edits that follow work
    // on the ticket fetched here. The returned snapshot gives callers the order id they pay or
    // close.
    const TicketSnapshot loaded = VELNORA_AWAIT(rig.repository->showTable(tableId));
    rig.remote.failAll = networkFailure();
    return loaded;
}

// Clearing the log means that later checks on calls and count() see just what was sent after this
// point, not the setup traffic. Failures set through failOn, before or the hold members are left
// as they are.
void goOnline(TicketsRig &rig)
{
    rig.remote.failAll.reset();
    rig.remote.calls.clear();
}

// Returns how many queued rows the run got done. It suits runs that end with a count, including
// those cut short by a lost connection; cases that expect a refusal use awaitResult on syncPending
// to look at the error.
int sync(TicketsRig &rig)
{
    return VELNORA_AWAIT(rig.repository->syncPending());
}

// Writes a row straight into the queue without going through a repository edit, so a test can use
// types and payloads that no edit here produces, such as "ticket_split" or a table_id given as
// text.
void queueRaw(TicketsRig &rig, const QString &type, const QByteArray &payload)
{
    // The counter lives as long as the process and is not reset between tests, so the names run on
    // as raw-1, raw-2 and so forth and do not repeat.
    static int next = 0;
    VELNORA_AWAIT(rig.database.enqueueText(u"raw-"_s + QString::number(++next), payload, TicketsRig::scope, type));
}

// Marks a queued add as sent with its own request, as a replay does before sending it.
void markAddSent(TicketsRig &rig, qint64 rowId)
{
    // The sent object is built from the payload's own fields, so it equals the row's request as it
    // stands now. json() keeps option_ids an array inside that object instead of a quoted string.
    VELNORA_AWAIT(rig.database.query(
        u"UPDATE offline_queue SET payload = json_set(payload, '$.sent', json_object("
        u"'product_id', json_extract(payload, '$.product_id'), 'variant_id', json_extract(payload, '$.variant_id'), "
        u"'option_ids', json(json_extract(payload, '$.option_ids')), 'note', json_extract(payload, '$.note'), "
        u"'quantity', json_extract(payload, '$.quantity'))) WHERE id = ?"_s,
        {rowId}));
}

// The expression becomes part of the SQL text, which lets it read the payload column, as
// json_set(payload, ...) does. The row id is the one bound value.
void rewritePayload(TicketsRig &rig, qint64 rowId, const QString &expression)
{
    VELNORA_AWAIT(rig.database.query(u"UPDATE offline_queue SET payload = "_s + expression + u" WHERE id = ?"_s, {rowId}));
}

// Counts lines, not units: a line with quantity 5 adds one. That is what shows whether an add
// arrived twice.
int linesOf(const TicketSnapshot &snapshot, qint64 productId)
{
    int n = 0;
    for (const TicketItem &item : snapshot.items)
        n += item.productId == productId ? 1 : 0;
    return n;
}

// Keeps the order of the lines and repeats a product that has several, so a comparison also
// catches a doubled or misplaced line.
QList<qint64> productsOn(const TicketSnapshot &snapshot)
{
    QList<qint64> ids;
    for (const TicketItem &item : snapshot.items)
        ids << item.productId;
    return ids;
}

} // namespace

// Qt Test runs the private slots one after another, and a slot with a matching _data slot runs
// once for each of its rows. The tests build their own rig or database, so no queue or server
// state carries over. Many rely on the remote's numbering: the first line it makes is 100, the
// next 101, and the first order is 500. Product 1 costs 10 and product 2 costs 30, which gives the
// totals noted beside the setup calls.
class TestOfflineTicketReplay : public QObject {
    Q_OBJECT
private slots:
    void nothingToReplay()
    {
        TicketsRig rig;
        QCOMPARE(sync(rig), 0);
        queueRaw(rig, u"ticket_close"_s, R"({"table_id":3})");
        // The row was stored under TicketsRig::scope. Without an active scope the run has no rows
        // to take, so it answers 0 and leaves the remote alone although the queue table is not
        // empty.
        VELNORA_AWAIT(rig.database.clearActiveScope());
        QCOMPARE(sync(rig), 0);
        QVERIFY(rig.remote.calls.isEmpty());
        QVERIFY(!rig.repository->isSyncing());
    }

    void twoEqualAddsBothArrive()
    {
        // Both rows carry the same product, options and note, and neither is marked as sent. The
        // second must therefore not be taken for the line that the first has just made.
        TicketsRig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21}, u"x"_s, 2));
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21}, u"x"_s, 2));
        goOnline(rig);
        QCOMPARE(sync(rig), 2);
        QCOMPARE(rig.remote.count(u"add "_s), 2);
        QCOMPARE(rig.remote.table(3).items.size(), 2);
        QVERIFY(rig.queue().isEmpty());
        // The replay's answer replaced the local snapshot everywhere.
        QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)).items.at(0).id, 100);
        // The repository is online here, so showTable may have had its answer from the server.
        // Reading the cache row directly proves that the stored ticket was replaced too.
        const auto cached = VELNORA_AWAIT(rig.database.readCache(TicketsRig::scope, u"ticket:3"_s));
        QCOMPARE(TicketSnapshot::fromJson(*cached).items.size(), 2);
    }

    // Its request may have reached the server ("sent"), and the server holds an equal line.
    void anAppliedAddIsNotSentAgain()
    {
        TicketsRig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21, 22}, u"x"_s, 2));
        goOnline(rig);
        markAddSent(rig, rig.queue().at(0).id);
        // The server already holds it (options in another order), not among the known lines.
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {22, 21}, u"x"_s, 2, 1));
        // The direct call above stands for the lost request and must not show up in the log that
        // is compared below.
        rig.remote.calls.clear();
        QCOMPARE(sync(rig), 1);
        // One fetch and no add: the run found the equal line on the ticket, with options 22, 21
        // matching 21, 22, and counted the row as done.
        QCOMPARE(rig.remote.calls, QStringList{u"show 3"_s});
        QCOMPARE(rig.remote.table(3).items.size(), 1);
    }

    // A payment row that may have reached the server: marked "sent", or queued by an earlier
    // version without the mark key.
    void anAppliedPaymentIsNotSentAgain_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<double>("onServer");
        QTest::addColumn<bool>("sent");
        // json('true') stores a JSON boolean; a plain 'true' would be stored as a string.
        const QString marked = u"json_set(payload, '$.sent', json('true'))"_s;
        // Without marks_sent a row cannot tell whether its request ever went out, so the replay
        // has to treat it like a marked one and look for the payment first.
        const QString earlier = u"json_remove(payload, '$.marks_sent')"_s;
        // Amounts are compared with a small tolerance. Against the queued 50, a payment of 50.0005
        // is off by 0.0005 and counts as the same, while 50.002 is off by 0.002 and counts as
        // another. The limit lies somewhere between the two.
        QTest::newRow("marked, 50.0005 already there") << marked << 50.0005 << false;
        QTest::newRow("marked, 50.002 is another") << marked << 50.002 << true;
        QTest::newRow("earlier row, 50.0005 already there") << earlier << 50.0005 << false;
        QTest::newRow("earlier row, 50.002 is another") << earlier << 50.002 << true;
    }
    void anAppliedPaymentIsNotSentAgain()
    {
        QFETCH(QString, row);
        QFETCH(double, onServer);
        QFETCH(bool, sent);
        TicketsRig rig;
        // Four units of product 2 make an order of 120, so two payments of about 50 both fit.
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4)); // 120
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        goOnline(rig);
        rewritePayload(rig, rig.queue().at(0).id, row);
        // This payment is made after the offline ticket was loaded, so the queued row does not
        // know it. That makes it a candidate for the row's own lost request.
        VELNORA_AWAIT(rig.remote.payAmount(loaded.order->id, u"cash"_s, onServer));
        rig.remote.calls.clear();
        // The row counts as done whether it was sent or recognised, so the count cannot tell the
        // cases apart. The pay calls and the number of payments do.
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.count(u"pay "_s), sent ? 1 : 0);
        QCOMPARE(rig.remote.table(3).payments.size(), sent ? 2 : 1);
    }

    // A row never sent is sent, though another device made an equal line or payment meanwhile.
    void anUnsentRowIsSentBesideAnEqualOne_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::newRow("add") << false;
        QTest::newRow("payment") << true;
    }
    void anUnsentRowIsSentBesideAnEqualOne()
    {
        QFETCH(bool, payment);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4)); // line 100, 120
        const TicketSnapshot loaded = goOffline(rig);
        if (payment)
            VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        else
            VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        // The equal line or payment is new to the queued row, just as in the lost-answer cases
        // above. The missing sent mark is the one thing that tells the replay this cannot be its
        // own request, so it must send.
        if (payment)
            VELNORA_AWAIT(rig.remote.payAmount(loaded.order->id, u"cash"_s, 50));
        else
            VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        QCOMPARE(sync(rig), 1);
        QVERIFY(rig.queue().isEmpty());
        const TicketSnapshot server = rig.remote.table(3);
        if (payment)
            QCOMPARE(server.payments.size(), 2);
        else
            QCOMPARE(linesOf(server, 1), 2);
    }

    void twoEqualPaymentsBothArrive()
    {
        // When the second row's turn comes, the server already holds an equal payment made by this
        // same run. It still has to go out, giving two payments of 50 on an order of 120.
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4));
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        goOnline(rig);
        QCOMPARE(sync(rig), 2);
        QCOMPARE(rig.remote.table(3).payments.size(), 2);
    }

    // These three types act on an order, and table 3 has none on the server. They are queued raw
    // because the case needs rows whose order is missing from the start.
    void rowsForATableWithoutAnOrderCountUnsent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("payment") << u"ticket_pay_amount"_s
                                 << QByteArray(R"({"table_id":3,"payment_type":"cash","amount":5,"known_payment_ids":[]})");
        QTest::newRow("close") << u"ticket_close"_s << QByteArray(R"({"table_id":3})");
        QTest::newRow("meta") << u"ticket_meta"_s
                              << QByteArray(R"({"table_id":3,"person_count":2,"waiter_name":"Ali","note":""})");
    }
    void rowsForATableWithoutAnOrderCountUnsent()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        TicketsRig rig;
        queueRaw(rig, type, payload);
        // The run fetches the ticket once, finds no order to send the row to, drops the row and
        // counts it. Keeping it would block the rows behind it on later runs.
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.calls, QStringList{u"show 3"_s});
        QVERIFY(rig.queue().isEmpty());
        // The dash stands where an open ticket shows its order id, as in the "3 500 " checked for
        // a refused close further down.
        QCOMPARE(rig.tables.states, QStringList{u"3 - 0 0"_s});
    }

    void aRefusalStopsEveryRunAtTheSameRow()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 3));
        VELNORA_AWAIT(rig.repository->addItem(3, 2, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        // With no second argument the failure stays in force, so both runs of the loop meet it.
        rig.remote.failOn.emplace(u"updateQuantity"_s,
                                  ScriptedTicketsRemote::Failure{ApiException(u"Miktar geçersiz."_s, 422)});
        // A refused row stays at the head of the queue: its attempts go from 1 to 2 while the add
        // behind it stays at 0 and is not sent. The run must also reset isSyncing when it ends
        // with an error, or the second pass would not start.
        for (int run = 1; run <= 2; ++run) {
            const auto outcome = awaitResult(rig.repository->syncPending());
            QCOMPARE(outcome.errorAs<ApiException>()->message, u"Miktar geçersiz."_s);
            QVERIFY(!rig.repository->isSyncing());
            const auto rows = rig.queue();
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0).attempts, run);
            QCOMPARE(rows.at(0).lastError, u"Miktar geçersiz."_s);
            QCOMPARE(rows.at(1).attempts, 0);
        }
        QCOMPARE(rig.remote.count(u"add "_s), 0);
    }

    void aConnectionFailureMidRunAnswersTheCountSoFar()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 3));
        VELNORA_AWAIT(rig.repository->customizeItem(100, 11, {}, u"n"_s));
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 4));
        goOnline(rig);
        // The false makes this failure happen once: the first run meets it and the second gets
        // through. A 503 counts as a lost connection, so the run ends with a count instead of an
        // error.
        rig.remote.failOn.emplace(u"customizeItem"_s,
                                  ScriptedTicketsRemote::Failure{ApiException(u"Bakımda"_s, 503), false});
        // Three rows are waiting: quantity 3, the customization and quantity 4. The first is done,
        // the second fails and is kept with one attempt, and the third must not overtake it, hence
        // a single quantity call so far. The next run does the remaining two and ends at quantity
        // 4 with variant 11.
        QCOMPARE(sync(rig), 1);
        auto rows = rig.queue();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).type, u"ticket_customize"_s);
        QCOMPARE(rows.at(0).attempts, 1);
        QCOMPARE(rig.remote.count(u"quantity "_s), 1);
        QCOMPARE(sync(rig), 2);
        QCOMPARE(rig.remote.table(3).items.at(0).quantity, 4);
        QCOMPARE(rig.remote.table(3).items.at(0).variantId, std::optional<qint64>(11));
    }

    void otherTypesAreLeftAlone()
    {
        TicketsRig rig;
        // The print job is queued first on purpose: a row of another type must neither block the
        // ticket row behind it nor have an attempt counted.
        queueRaw(rig, u"print_job"_s, R"({"table_id":3})");
        queueRaw(rig, u"ticket_close"_s, R"({"table_id":3})");
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.queueTypes(), QStringList{u"print_job"_s});
        QCOMPARE(rig.queue().at(0).attempts, 0);
    }

    void anUnknownTicketTypeIsARefusal()
    {
        TicketsRig rig;
        queueRaw(rig, u"ticket_split"_s, R"({"table_id":3})");
        // Unlike print_job, this type is taken up by the ticket replay and then refused. The
        // message carries the type, and the attempt is counted as for a refusal from the server.
        const auto outcome = awaitResult(rig.repository->syncPending());
        QCOMPARE(outcome.errorAs<ApiException>()->message, u"Bilinmeyen çevrimdışı işlem: ticket_split"_s);
        QCOMPARE(rig.queue().at(0).attempts, 1);
    }

    void aMistypedPayloadFailsWithoutMarking()
    {
        TicketsRig rig;
        // table_id is a string here instead of a number. The run ends with a format error and
        // leaves attempts at 0, as no request was tried, but it still has to reset isSyncing.
        queueRaw(rig, u"ticket_close"_s, R"({"table_id":"3"})");
        const auto outcome = awaitResult(rig.repository->syncPending());
        QVERIFY(outcome.errorAs<JsonFormatError>());
        QCOMPARE(rig.queue().at(0).attempts, 0);
        QVERIFY(!rig.repository->isSyncing());
    }

    void aRefusedDeleteOfALineAlreadyGoneCounts_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::newRow("gone") << false;
        QTest::newRow("paid line still there") << true;
    }
    void aRefusedDeleteOfALineAlreadyGoneCounts()
    {
        QFETCH(bool, paid);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->deleteItem(100));
        goOnline(rig);
        if (paid)
            rig.remote.table(3).items[0].isPaid = true;
        else
            rig.remote.table(3).items.removeFirst(); // deleted before, its answer lost
        const auto outcome = awaitResult(rig.repository->syncPending());
        if (paid) {
            QCOMPARE(outcome.errorAs<ApiException>()->statusCode, std::optional<int>(422));
            QCOMPARE(rig.queue().size(), 1);
        } else {
            QCOMPARE(*outcome.value, 1);
            QVERIFY(rig.queue().isEmpty());
            QCOMPARE(productsOn(VELNORA_AWAIT(rig.repository->showTable(3))), QList<qint64>{2});
        }
    }

    void aRefusedDeleteWhoseCheckCannotReachTheServerEndsTheRun()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->deleteItem(100));
        goOnline(rig);
        rig.remote.table(3).items.removeFirst();
        // The delete is refused, and the fetch that would show whether the line is gone fails as
        // well. With the question open, the run ends without an error, counts nothing and keeps
        // the row with one attempt.
        rig.remote.failOn.emplace(u"showTable"_s, ScriptedTicketsRemote::Failure{networkFailure()});
        QCOMPARE(sync(rig), 0);
        QCOMPARE(rig.queue().at(0).attempts, 1);
    }

    // The add was applied but its answer lost; offline the line then changes or goes.
    void aLostAddAnswerThenAnOfflineChange_data()
    {
        QTest::addColumn<int>("change"); // 0 none, 1 quantity, 2 customization, 3 delete
        QTest::newRow("unchanged") << 0;
        QTest::newRow("quantity") << 1;
        QTest::newRow("customized") << 2;
        QTest::newRow("deleted") << 3;
    }
    // The first run leaves the add in the queue, marked as sent. An offline edit then goes into
    // that same row, so the second run has a single row to settle: it must find the line already
    // on the server and bring it to the edited state, without a second add.
    void aLostAddAnswerThenAnOfflineChange()
    {
        QFETCH(int, change);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21}, u"x"_s, 2));
        const qint64 localId = added.items.last().id;
        goOnline(rig);
        rig.remote.loseAnswerOf << u"addItem"_s;
        // The count is 0 although the server now has two lines: the add was applied, but without
        // an answer the run cannot tell, so it keeps the row.
        QCOMPARE(sync(rig), 0);
        QCOMPARE(rig.remote.table(3).items.size(), 2);
        // The mark is appended behind the other members and has to be stored before the request
        // goes out, or it would be missing after a lost answer.
        QCOMPARE(objectMemberOrder(rig.queue().at(0).payload, {}).last(), u"sent"_s);

        rig.remote.failAll = networkFailure();
        // The edits still use the local id, because the answer with the server's id never came.
        if (change == 1)
            VELNORA_AWAIT(rig.repository->updateQuantity(localId, 3));
        else if (change == 2)
            VELNORA_AWAIT(rig.repository->customizeItem(localId, 11, {}, u"y"_s));
        else if (change == 3)
            VELNORA_AWAIT(rig.repository->deleteItem(localId));
        goOnline(rig);

        // Deleting the line must not simply drop its add, since the server may hold the line. The
        // row stays and is replayed as a removal, so this count is 1 for the delete too.
        QCOMPARE(sync(rig), 1);
        QVERIFY(rig.queue().isEmpty());
        QCOMPARE(rig.remote.count(u"add "_s), 0);
        const QList<TicketItem> items = rig.remote.table(3).items;
        if (change == 3) {
            QCOMPARE(items.size(), 1);
            return;
        }
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(1).quantity, change == 1 ? 3 : 1);
        QCOMPARE(items.at(1).variantId, change == 2 ? std::optional<qint64>(11) : std::nullopt);
        QCOMPARE(items.at(1).note, change == 2 ? u"y"_s : u"x"_s);
    }

    // A change while the add is in flight keeps the row for the next run.
    void anOfflineChangeDuringASentAddIsReplayedNext()
    {
        TicketsRig rig;
        goOffline(rig);
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        rig.remote.holdCall = u"addItem"_s;
        rig.remote.hold.close();
        auto run = rig.repository->syncPending();
        // Waits until the run is inside the held add. An edit made earlier would just change the
        // row before it is sent and miss the overlap.
        QTRY_COMPARE(rig.remote.count(u"add "_s), 1);
        QCOMPARE(VELNORA_AWAIT(rig.repository->syncPending()), 0); // one run at a time

        // The remote fails for the length of the edit alone, which sends the edit to the queue.
        // The failure is lifted before the hold opens so that the held run goes on against a
        // reachable server.
        rig.remote.failAll = networkFailure();
        VELNORA_AWAIT(rig.repository->updateQuantity(added.items.last().id, 2));
        goOnline(rig);
        rig.remote.hold.open();
        // The add succeeded, but its row now asks for quantity 2 and was sent with 1. Removing it
        // would lose the edit, so the run counts 0, and the next one brings the same line to 2.
        QCOMPARE(*awaitResult(std::move(run)).value, 0);
        QCOMPARE(rig.queue().size(), 1);
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.table(3).items.size(), 1);
        QCOMPARE(rig.remote.table(3).items.at(0).quantity, 2);
    }

    // A run held on an applied add; meanwhile, offline: the same add again, the same payment again,
    // the deletion of a line whose add is listed, a change of another.
    void editsDuringARunReachTheServerOnce()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4)); // line 100, 120
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));      // A
        // Variant 11 sets B apart from A, so the two adds cannot be matched with each other.
        const TicketSnapshot withB = VELNORA_AWAIT(rig.repository->addItem(3, 1, 11, {}, QString(), 2)); // B
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 20));
        const qint64 lineB = withB.items.last().id;
        goOnline(rig);

        rig.remote.holdCall = u"addItem"_s;
        rig.remote.hold.close();
        auto run = rig.repository->syncPending();
        QTRY_COMPARE(rig.remote.count(u"add "_s), 1);

        rig.remote.failAll = networkFailure();
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2)); // same as A
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 20));   // same payment
        // The held run listed B's row before this deletion. It must notice that the row is gone
        // when its turn comes, or it would send an add for a line that was deleted.
        VELNORA_AWAIT(rig.repository->deleteItem(lineB));                             // B's add still listed
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 5));                        // another line
        goOnline(rig);
        rig.remote.hold.open();
        const auto first = awaitResult(std::move(run));
        QVERIFY(first.value);
        // Five operations count: A, its repeat, two payments of 20 and the quantity change. B is
        // cancelled and does not count. How the five split between the two runs is left open, so
        // the sum is checked.
        QCOMPARE(sync(rig) + *first.value, 5);
        QVERIFY(rig.queue().isEmpty());

        const TicketSnapshot server = rig.remote.table(3);
        QCOMPARE(productsOn(server), (QList<qint64>{2, 1, 1}));
        QCOMPARE(server.items.at(0).quantity, 5);
        QCOMPARE(server.payments.size(), 2);
    }

    void theNewIdsReachLaterAddsOfTheTableOnly()
    {
        TicketsRig rig;
        goOffline(rig);
        serveOpenTicket(rig, 4); // line 100 on table 4
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        VELNORA_AWAIT(rig.repository->addItem(4, 1, std::nullopt, {}, QString(), 2));
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        // Refusing the add for table 4 stops the run between the two adds of table 3, which leaves
        // the rewritten third row in the queue to be read.
        rig.remote.before = [](const QString &call) -> std::optional<ApiException> {
            if (call.startsWith(u"add 4"_s))
                return ApiException(u"Ürün satışta değil."_s, 422);
            return std::nullopt;
        };
        QVERIFY(awaitResult(rig.repository->syncPending()).errorAs<ApiException>());
        const auto rows = rig.queue();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rig.payload(0).value(u"known_item_ids"_s).toArray(), QJsonArray{100});
        QCOMPARE(rig.payload(1).value(u"known_item_ids"_s).toArray(), QJsonArray{101});
        // Updating the ids must not reorder the payload: known_item_ids stays the last member.
        QCOMPARE(objectMemberOrder(rows.at(1).payload, {}).last(), u"known_item_ids"_s);
    }

    void prepareStopsAtAConnectionFailure()
    {
        // Both throws come before the base class is called, so a failed fetch leaves no entry in
        // calls. Table 12 cannot be reached, and table 11 is refused with 404 once refuseFirst is
        // set.
        struct FailingSecond : ScriptedTicketsRemote {
            QCoro::Task<TicketSnapshot> showTable(qint64 tableId) override
            {
                if (tableId == 12)
                    throw networkFailure();
                if (tableId == 11 && refuseFirst)
                    throw ApiException(u"Masa yok."_s, 404);
                co_return co_await ScriptedTicketsRemote::showTable(tableId);
            }
            bool refuseFirst = false;
        };
        TestEnvironment env;
        LocalDatabase database(env.root() + u"/db.sqlite"_s);
        VELNORA_AWAIT(database.setActiveScope(5));
        FailingSecond remote;
        RecordingTablesRepository tables(database);
        OfflineFirstTicketsRepository repository(database, remote, tables);

        VELNORA_AWAIT(repository.prepareOfflineData({11, 12, 13, 14, 15}));
        // Table 11 is fetched and cached, then 12 fails to connect and the rest is skipped,
        // including the history and report calls. The failure itself does not reach the caller.
        QCOMPARE(remote.calls, QStringList{u"show 11"_s});
        QVERIFY(VELNORA_AWAIT(database.readCache(5, u"ticket:11"_s)));

        remote.calls.clear();
        remote.refuseFirst = true;
        VELNORA_AWAIT(repository.prepareOfflineData({11, 13}));
        // A refusal concerns one table only: 11 is passed over, 13 is fetched, and the history and
        // report follow.
        QCOMPARE(remote.calls, (QStringList{u"show 13"_s, u"history"_s, u"report last_7"_s}));
    }

    // The add's answer lost, its line changed offline, the change's answer lost, the line changed
    // offline again: the server ends with the one line as last edited (or none).
    void aSentAddInterruptedTwiceWithEditsBetween_data()
    {
        QTest::addColumn<QString>("lost");   // the bring-to-payload call whose answer is lost
        QTest::addColumn<int>("firstEdit");  // 1 quantity 3, 2 note "a"
        QTest::addColumn<int>("secondEdit"); // 1 quantity 5, 2 note "b", 3 delete
        QTest::newRow("quantity 3 then 5") << u"updateQuantity"_s << 1 << 1;
        QTest::newRow("note a then b") << u"customizeItem"_s << 2 << 2;
        QTest::newRow("quantity 3 then deleted") << u"updateQuantity"_s << 1 << 3;
    }
    // Takes one queued add through three runs. For "quantity 3 then 5" the server's line is made
    // with 1, goes to 3 with the answer lost, and must end at 5. Before the last run the line no
    // longer looks as it did when first added, yet it has to be found again instead of added anew.
    void aSentAddInterruptedTwiceWithEditsBetween()
    {
        QFETCH(QString, lost);
        QFETCH(int, firstEdit);
        QFETCH(int, secondEdit);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        const qint64 localId = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2)).items.last().id;

        goOnline(rig);
        rig.remote.loseAnswerOf << u"addItem"_s;
        QCOMPARE(sync(rig), 0);

        rig.remote.failAll = networkFailure();
        if (firstEdit == 1)
            VELNORA_AWAIT(rig.repository->updateQuantity(localId, 3));
        else
            VELNORA_AWAIT(rig.repository->customizeItem(localId, std::nullopt, {}, u"a"_s));
        goOnline(rig);
        // This time the change to the existing line is applied and its answer lost, so the row
        // stays queued and the count is 0 again.
        rig.remote.loseAnswerOf << lost;
        QCOMPARE(sync(rig), 0);

        rig.remote.failAll = networkFailure();
        if (secondEdit == 1)
            VELNORA_AWAIT(rig.repository->updateQuantity(localId, 5));
        else if (secondEdit == 2)
            VELNORA_AWAIT(rig.repository->customizeItem(localId, std::nullopt, {}, u"b"_s));
        else
            VELNORA_AWAIT(rig.repository->deleteItem(localId));
        goOnline(rig);
        QCOMPARE(sync(rig), 1);
        QVERIFY(rig.queue().isEmpty());

        const TicketSnapshot server = rig.remote.table(3);
        // The log was cleared on going online, so this covers the third run: no further add, and
        // for the deleted line exactly one delete.
        QCOMPARE(rig.remote.count(u"add "_s), 0);
        if (secondEdit == 3) {
            QCOMPARE(linesOf(server, 1), 0);
            QCOMPARE(rig.remote.count(u"delete "_s), 1);
            return;
        }
        QCOMPARE(linesOf(server, 1), 1);
        const TicketItem &line = server.items.last();
        QCOMPARE(line.quantity, secondEdit == 1 ? 5 : 1);
        QCOMPARE(line.note, secondEdit == 2 ? u"b"_s : QString());
    }

    // Lines and orders made offline keep to the local variants once the server is back.
    void localIdsNeverReachTheServer_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("queued");
        // A change to a line the server has never seen goes into its queued add, so no row of its
        // own appears.
        QTest::newRow("quantity") << 0 << QStringList{u"ticket_add"_s};
        QTest::newRow("customize") << 1 << QStringList{u"ticket_add"_s};
        // Deleting such a line takes its add out of the queue, as nothing was sent that would need
        // undoing.
        QTest::newRow("delete") << 2 << QStringList{};
        QTest::newRow("payment of the local order") << 3 << QStringList{u"ticket_add"_s, u"ticket_pay_amount"_s};
        // Paying lines of a local order is queued as an amount, the same type as a plain payment.
        QTest::newRow("lines paid") << 4 << QStringList{u"ticket_add"_s, u"ticket_pay_amount"_s};
        QTest::newRow("order information") << 5 << QStringList{u"ticket_add"_s, u"ticket_meta"_s};
        QTest::newRow("close") << 6 << QStringList{u"ticket_add"_s, u"ticket_pay_amount"_s, u"ticket_close"_s};
    }
    void localIdsNeverReachTheServer()
    {
        QFETCH(int, action);
        QFETCH(QStringList, queued);
        TicketsRig rig;
        goOffline(rig, 4);
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(4, 1, std::nullopt, {}, QString(), 2));
        const qint64 line = added.items.last().id;
        const qint64 order = added.order->id;
        // The server is reachable again before the edit is made. The call log must stay empty all
        // the same, because the line and order ids exist on this device alone and would mean
        // nothing to the server.
        goOnline(rig);

        OfflineFirstTicketsRepository &repository = *rig.repository;
        // The one line costs 10, so this pays the order in full before the close. It also explains
        // the payment row expected for that case.
        if (action == 6)
            VELNORA_AWAIT(repository.payAmount(order, u"cash"_s, 10));
        const auto act = [&]() -> QCoro::Task<TicketSnapshot> {
            switch (action) {
            case 0:
                return repository.updateQuantity(line, 3);
            case 1:
                return repository.customizeItem(line, 11, {}, u"n"_s);
            case 2:
                return repository.deleteItem(line);
            case 3:
                return repository.payAmount(order, u"cash"_s, 4);
            case 4:
                return repository.payItems(order, u"cash"_s, ItemUnits{{line, 1}});
            case 5:
                return repository.updateMeta(order, 3, u"Ayse"_s, QString());
            default:
                return repository.close(order);
            }
        };
        const auto outcome = awaitResult(act());
        QVERIFY(outcome.value);
        QVERIFY(rig.remote.calls.isEmpty());
        QCOMPARE(rig.queueTypes(), queued);
        if (action == 0)
            QCOMPARE(rig.payload(0).value(u"quantity"_s).toInteger(), 3);
        if (action == 1)
            QCOMPARE(rig.payload(0).value(u"variant_id"_s).toInteger(), 11);

        // After a delete the queue is empty and the run answers 0; otherwise the rows replay in
        // order, so that the add creates the order which the payment, the information or the close
        // then needs.
        QCOMPARE(sync(rig), queued.size());
        QVERIFY(rig.queue().isEmpty());
        // Once replayed, the local line is gone from the ticket.
        const auto late = awaitResult(rig.repository->updateQuantity(line, 2));
        QCOMPARE(late.errorAs<ApiException>()->message, u"Adisyon kalemi yerelde bulunamadı."_s);
    }

    // A close the server refuses is checked on the ticket; the rest keeps the row and stops.
    void aRefusedCloseIsCheckedOnTheTicket_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("orderLeft");   // the server keeps the order open
        QTest::addColumn<bool>("checkFails");  // the re-check fetch cannot reach the server
        // 2 when the close leaves the queue as well, 1 when just the payment before it got
        // through. A run that stops with an error gives no count, so there the number serves only
        // to tell how many rows remain.
        QTest::addColumn<int>("replayed");
        QTest::addColumn<bool>("stopsWithError");
        // The refusal stands and the order is still open: the row is dropped so that it does not
        // block the queue, and the refusal is reported.
        QTest::newRow("422, order left open") << 422 << true << false << 2 << false;
        // The close was refused but the order is gone, so the goal is reached and there is nothing
        // to report.
        QTest::newRow("409, order closed meanwhile") << 409 << false << false << 2 << false;
        QTest::newRow("422, check unreachable") << 422 << true << true << 1 << true;
        // A 401, 408 or 429 does not settle whether the table can be closed. The row is kept and
        // the run stops with an error, though the order is there to be seen.
        QTest::newRow("401") << 401 << true << false << 1 << true;
        QTest::newRow("408") << 408 << true << false << 1 << true;
        QTest::newRow("429") << 429 << true << false << 1 << true;
        // As with other lost connections, the run ends quietly with the count so far.
        QTest::newRow("503") << 503 << true << false << 1 << false;
    }
    void aRefusedCloseIsCheckedOnTheTicket()
    {
        QFETCH(int, status);
        QFETCH(bool, orderLeft);
        QFETCH(bool, checkFails);
        QFETCH(int, replayed);
        QFETCH(bool, stopsWithError);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1)); // order 500, 10
        const TicketSnapshot loaded = goOffline(rig);
        // Pays the whole 10, so that the order can be closed offline.
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 10));
        VELNORA_AWAIT(rig.repository->close(loaded.order->id));
        goOnline(rig);

        // Set once the close has been sent, so that checkFails hits the fetch after the refusal
        // and not the fetches the replay makes before it.
        bool closeSent = false;
        rig.remote.before = [&](const QString &call) -> std::optional<ApiException> {
            if (call.startsWith(u"close"_s)) {
                closeSent = true;
                if (!orderLeft) { // closed by another device meanwhile
                    rig.remote.table(3).order.reset();
                    rig.remote.table(3).items.clear();
                    rig.remote.table(3).payments.clear();
                }
                return ApiException(u"Masada ödenmemiş tutar var."_s, status);
            }
            if (closeSent && checkFails && call.startsWith(u"show"_s))
                return networkFailure();
            return std::nullopt;
        };
        const auto outcome = awaitResult(rig.repository->syncPending());
        if (stopsWithError) {
            QVERIFY(outcome.errorAs<ApiException>());
        } else {
            QVERIFY(outcome.value);
            QCOMPARE(*outcome.value, replayed);
        }
        QCOMPARE(rig.queue().size(), replayed == 2 ? 0 : 1);
        if (replayed == 1)
            QCOMPARE(rig.queue().at(0).attempts, 1);

        const bool reported = status == 422 && orderLeft && !checkFails;
        QCOMPARE(rig.repository->refusedCloses().size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(rig.repository->refusedCloses().at(0).tableName, u"Masa 3"_s);
            QCOMPARE(rig.repository->refusedCloses().at(0).message, u"Masada ödenmemiş tutar var."_s);
            // With the remote failing again, showTable has to answer from what the run stored.
            // After the local close that must be the open ticket with order 500 once more.
            rig.remote.failAll = networkFailure();
            // The table shows open with what is left, from the server.
            QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), rig.remote.table(3));
            QVERIFY(rig.tables.states.last().startsWith(u"3 500 "_s));
        }
        // The next run forgets the refusals of this one.
        rig.remote.before = {};
        rig.remote.failAll.reset();
        // Only the reset of the list matters here, so the outcome of the run is not looked at.
        awaitResult(rig.repository->syncPending());
        QVERIFY(rig.repository->refusedCloses().isEmpty());
    }

    // A refused close has left the queue with its ticket open: it stays reported when a later row
    // then stops the run.
    void aRefusedCloseStaysReportedWhenALaterRowStops()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1)); // order 500, 10
        // Table 5 is loaded while the server can still be reached, so that the offline add further
        // down has a ticket to work on.
        VELNORA_AWAIT(rig.repository->showTable(5));
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 10));
        VELNORA_AWAIT(rig.repository->close(loaded.order->id));
        VELNORA_AWAIT(rig.repository->addItem(5, 1, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        rig.remote.before = [](const QString &call) -> std::optional<ApiException> {
            if (call.startsWith(u"close"_s))
                return ApiException(u"Masada ödenmemiş tutar var."_s, 422);
            if (call.startsWith(u"add 5"_s))
                return ApiException(u"Ürün satışta değil."_s, 422);
            return std::nullopt;
        };
        const auto outcome = awaitResult(rig.repository->syncPending());
        QVERIFY(outcome.errorAs<ApiException>());
        QCOMPARE(outcome.errorAs<ApiException>()->message, u"Ürün satışta değil."_s);
        // Three rows were queued: payment, close and add. The payment is done and the close
        // settled as refused, so the add that stopped the run is the one left, and its error must
        // not wipe the report about table 3.
        QCOMPARE(rig.queueTypes(), QStringList{u"ticket_add"_s}); // the close's row is gone
        QCOMPARE(rig.repository->refusedCloses().size(), 1);
        QCOMPARE(rig.repository->refusedCloses().at(0).tableName, u"Masa 3"_s);
        QCOMPARE(rig.repository->refusedCloses().at(0).message, u"Masada ödenmemiş tutar var."_s);
    }

    // A local edit and a replay overlapping: the first held at its first server call while the
    // second runs to its end. The server ends with each operation once, the queue empty and the
    // local ticket equal to the server's.
    void anEditAndAReplayOverlap_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("first"); // "edit", "sync", or "other process"
        const QStringList edits{u"add"_s, u"quantity"_s, u"customize"_s, u"delete"_s, u"payment"_s, u"close"_s};
        // Six edits with two orders each give twelve rows, named like "add, sync first". The last
        // row has no edit and pits two replays against each other.
        for (const QString &edit : edits) {
            for (const QString &first : {u"edit"_s, u"sync"_s})
                QTest::newRow(qPrintable(edit + u", "_s + first + u" first"_s)) << edit << first;
        }
        QTest::newRow("two processes' replays") << QString() << u"other process"_s;
    }
    void anEditAndAReplayOverlap()
    {
        QFETCH(QString, edit);
        QFETCH(QString, first);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1)); // order 500, line 100, 10
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1)); // line 101, 30
        goOffline(rig);
        // Queued before: a payment (all of it before a close), and for two processes an add too.
        VELNORA_AWAIT(rig.repository->payAmount(500, u"cash"_s, edit == u"close" ? 40 : 5));
        if (edit.isEmpty())
            VELNORA_AWAIT(rig.repository->addItem(3, 1, 11, {}, QString(), 2));
        goOnline(rig);

        // Maps the edit to the name of the remote call at which it is to be held.
        const std::map<QString, QString> calls{{u"add"_s, u"addItem"_s},       {u"quantity"_s, u"updateQuantity"_s},
                                               {u"customize"_s, u"customizeItem"_s}, {u"delete"_s, u"deleteItem"_s},
                                               {u"payment"_s, u"payAmount"_s}, {u"close"_s, u"close"_s}};
        // This lambda is a coroutine, and its captures live in the lambda object, not in the task.
        // runEdit therefore has to outlive the task it returns, which it does by staying in scope
        // until the held edit has finished.
        const auto runEdit = [&rig, edit]() -> QCoro::Task<TicketSnapshot> {
            OfflineFirstTicketsRepository &repository = *rig.repository;
            if (edit == u"add")
                co_return co_await repository.addItem(3, 1, std::nullopt, {}, QString(), 2);
            if (edit == u"quantity")
                co_return co_await repository.updateQuantity(100, 4);
            if (edit == u"customize")
                co_return co_await repository.customizeItem(100, 11, {}, u"y"_s);
            if (edit == u"delete")
                co_return co_await repository.deleteItem(101);
            if (edit == u"payment")
                co_return co_await repository.payAmount(500, u"card"_s, 7);
            co_return co_await repository.close(500);
        };

        // A second repository on the same database and remote plays the other process. It does not
        // share the first one's in-memory state, so the rule of one run at a time cannot keep the
        // two apart; what is in the queue has to.
        OfflineFirstTicketsRepository other(rig.database, rig.remote, rig.tables);
        OfflineFirstTicketsRepository *last = rig.repository.get();
        rig.remote.hold.close();
        if (first == u"edit") {
            // The edit's request never reaches the server: it goes local after the replay.
            rig.remote.holdBefore = calls.at(edit);
            rig.remote.heldFailure = networkFailure();
            auto held = runEdit();
            // holdBefore turns empty when the call arrives at the hold. Starting the replay
            // earlier would not guarantee that the edit was first.
            QTRY_VERIFY(rig.remote.holdBefore.isEmpty());
            QVERIFY(awaitResult(rig.repository->syncPending()).value);
            rig.remote.hold.open();
            QVERIFY(awaitResult(std::move(held)).value);
        } else {
            // Holds the replay at its first fetch, before it has sent the payment.
            rig.remote.holdBefore = u"showTable"_s;
            auto held = rig.repository->syncPending();
            QTRY_VERIFY(rig.remote.holdBefore.isEmpty());
            if (first == u"sync") {
                // The edit is to go to the queue while the replay waits. The failure is lifted
                // again before the hold opens, so it does not hit the replay.
                rig.remote.failAll = networkFailure();
                QVERIFY(awaitResult(runEdit()).value);
                rig.remote.failAll.reset();
            } else {
                // The second repository works through the whole queue while the first still waits.
                // Once released, the first must not send the payment or the add again.
                QVERIFY(awaitResult(other.syncPending()).value);
                last = &other;
            }
            rig.remote.hold.open();
            QVERIFY(awaitResult(std::move(held)).value);
        }
        // Sends what the overlap left behind, such as an edit that went local after the replay had
        // ended.
        QVERIFY(awaitResult(last->syncPending()).value);
        QVERIFY(rig.queue().isEmpty());

        const TicketSnapshot server = rig.remote.table(3);
        if (edit == u"close") {
            QVERIFY(!server.order);
            // The log has not been cleared since going online, so this covers all runs: the
            // payment of 40 went out once. It can no longer be read from the ticket, which is
            // closed.
            QCOMPARE(rig.remote.count(u"pay "_s), 1);
        } else {
            QVERIFY(server.order);
            QList<double> paid;
            for (const TicketPayment &payment : server.payments)
                paid << payment.amount;
            // A payment sent twice would show here as a second 5. The edit's own 7 comes after the
            // 5 that was queued earlier.
            QCOMPARE(paid, edit == u"payment" ? (QList<double>{5, 7}) : QList<double>{5});
            QCOMPARE(linesOf(server, 1), edit == u"add" || edit.isEmpty() ? 2 : 1);
            QCOMPARE(linesOf(server, 2), edit == u"delete" ? 0 : 1);
            QCOMPARE(server.items.at(0).quantity, edit == u"quantity" ? 4 : 1);
            QCOMPARE(server.items.at(0).variantId, edit == u"customize" ? std::optional<qint64>(11) : std::nullopt);
        }
        // Offline again, so that the ticket comes from local storage. It is asked of the
        // repository that ran last.
        rig.remote.failAll = networkFailure();
        QCOMPARE(VELNORA_AWAIT(last->showTable(3)), server);
    }

private:
    // Gives a table an open ticket on the server and loads it into the repository, even in the
    // middle of an offline phase: failAll is lifted for the two calls and then set to a network
    // failure again if it was set before.
    static void serveOpenTicket(TicketsRig &rig, qint64 tableId)
    {
        const bool offline = rig.remote.failAll.has_value();
        rig.remote.failAll.reset();
        VELNORA_AWAIT(rig.remote.addItem(tableId, 2, std::nullopt, {}, QString(), 2, 1));
        VELNORA_AWAIT(rig.repository->showTable(tableId));
        if (offline)
            rig.remote.failAll = networkFailure();
    }
};

// The .moc file below has to be included because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
VELNORA_TEST_MAIN(TestOfflineTicketReplay)
#include "tst_offline_ticket_replay.moc"
