#include "scripted_tickets_remote.h"

#include "core/json/json_format_error.h"
#include "core/json/ordered_json.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// A table on the server with order 500 of 2 people and one tea, line 100, of 10.
void serveOpenTicket(ScriptedTicketsRemote &remote, qint64 tableId = 3)
{
    // The add goes straight to the remote, past the repository, so nothing is loaded or queued
    // locally until a test calls showTable.
    VELNORA_AWAIT(remote.addItem(tableId, 1, std::nullopt, {}, QString(), 2, 1));
    // Drops the record of the setup's own add, so that the list starts empty for what the test
    // does next.
    remote.calls.clear();
}

// New lines are appended, so the last one is the line just added. The snapshot must have at least
// one line, and the returned reference points into it, so pass a named snapshot that outlives the
// use, not a temporary.
const TicketItem &lastLine(const TicketSnapshot &snapshot)
{
    return snapshot.items.constLast();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies rows to the slot of
// the same name, which then runs once per row. Tests that need a repository build their own, so no
// queue or snapshot passes from one test or row to the next.
class TestOfflineTicketsRepository : public QObject {
    Q_OBJECT
private slots:
    // Separates answers of a server that was reached and said no (401, 404, 422) from failures
    // where the change should be kept locally (500, 503, or the network flag). Status 0 stands for
    // no status at all; without the flag even that counts as a refusal.
    void connectionFailuresGoLocalAndRefusalsPassOn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("local");
        QTest::newRow("no token 401") << 401 << false << false;
        QTest::newRow("404") << 404 << false << false;
        QTest::newRow("422") << 422 << false << false;
        QTest::newRow("no status, no flag") << 0 << false << false;
        QTest::newRow("500") << 500 << false << true;
        QTest::newRow("503") << 503 << false << true;
        QTest::newRow("network flag") << 0 << true << true;
    }
    void connectionFailuresGoLocalAndRefusalsPassOn()
    {
        QFETCH(int, status);
        QFETCH(bool, network);
        QFETCH(bool, local);
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        const TicketSnapshot before = VELNORA_AWAIT(rig.repository->showTable(3));
        // Loading the table may already have recorded states, so the checks below compare against
        // this count instead of a fixed number.
        const int statesBefore = int(rig.tables.states.size());

        // Turns the row's 0 into an empty optional, so the exception really has no status code
        // instead of the code 0.
        rig.remote.failAll = ApiException(u"Sunucu hatası"_s, status ? std::optional<int>(status) : std::nullopt, network);

        const auto outcome = awaitResult(rig.repository->addItem(3, 2, std::nullopt, {}, u"şekersiz"_s, 2));
        if (local) {
            QVERIFY(outcome.value);
            QCOMPARE(outcome.value->items.size(), 2);
            QVERIFY(lastLine(*outcome.value).id < 0);
            QCOMPARE(lastLine(*outcome.value).productName, u"Türk Kahvesi"_s);
            // The served tea of 10 plus the coffee of 30 added offline.
            QCOMPARE(outcome.value->order->total, 40.0);
            QCOMPARE(rig.queueTypes(), QStringList{u"ticket_add"_s});
            QCOMPARE(rig.tables.states.size(), statesBefore + 1);
            // The recorded state must end in the same new total of 40 that the snapshot shows, so
            // that the table list and the ticket agree.
            QVERIFY(rig.tables.states.last().endsWith(u" 2 40"_s));
        } else {
            QVERIFY(outcome.error);
            QVERIFY(rig.queue().isEmpty());
            QCOMPARE(rig.tables.states.size(), statesBefore);
            // Switching from the refusal to a network failure forces showTable to answer from the
            // local copy. Comparing that with the earlier snapshot proves that the refused add
            // left no trace in it.
            rig.remote.failAll = networkFailure();
            QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), before);
        }
    }

    // An unreadable answer is not a connection failure: the server was reached and may have
    // applied the change. The error must therefore come out with its own type, and nothing may be
    // queued.
    void malformedServerAnswerPassesOn()
    {
        // Overrides one call only, so setup and loading still run through the scripted remote. The
        // parts are put together by hand here because the repository has to be given this
        // subclass.
        struct Malformed : ScriptedTicketsRemote {
            QCoro::Task<TicketSnapshot> updateQuantity(qint64, qint64) override
            {
                throw JsonFormatError("expected a number at id");
                // Never reached, but co_return is what makes the function a coroutine. Without it
                // the exception would leave the call itself instead of being delivered when the
                // task is awaited.
                co_return TicketSnapshot{};
            }
        };
        TestEnvironment env;
        LocalDatabase database(env.root() + u"/db.sqlite"_s);
        // The same scope number, 5, is used below to read the pending operations.
        VELNORA_AWAIT(database.setActiveScope(5));
        Malformed remote;
        RecordingTablesRepository tables(database);
        OfflineFirstTicketsRepository repository(database, remote, tables);
        serveOpenTicket(remote);
        VELNORA_AWAIT(repository.showTable(3));
        const auto outcome = awaitResult(repository.updateQuantity(100, 3));
        QVERIFY(outcome.errorAs<JsonFormatError>());
        QVERIFY(VELNORA_AWAIT(database.pendingOperations(5)).isEmpty());
    }

    // A new order, the catalogue's walking order, unknown options and variants, the payload's bytes.
    void offlineAddOnATableWithoutOrder()
    {
        qint64 now = 1765800000000000;
        // The clock moves on by one at each reading. It holds a reference to now, which is
        // declared before the rig and so outlives it.
        TicketsRig rig([&now] { return now++; });
        // The table has no order yet, but this load brings in the catalogue from which the offline
        // add takes names and prices.
        VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();

        const TicketSnapshot answer =
            VELNORA_AWAIT(rig.repository->addItem(3, 1, 77, {22, 99, 21}, u"az \"şekerli\""_s, 4, 2));
        QVERIFY(answer.order);
        QVERIFY(answer.order->id < 0);
        QCOMPARE(answer.order->orderCode, u"YEREL-3"_s);
        QCOMPARE(answer.order->personCount, 4);
        QCOMPARE(answer.order->discountTotal, 0.0);
        const TicketItem &line = answer.items.at(0);
        QVERIFY(line.id < 0);
        QVERIFY(line.id != answer.order->id);
        // Variant 77 is not in the catalogue: its id is kept as sent, the name stays empty and the
        // price falls back to the product's 10.
        QCOMPARE(line.variantId, std::optional<qint64>(77));
        QCOMPARE(line.variantName, QString());
        // The ids stay exactly as requested, including the unknown 99, while names and prices come
        // only from the options that are found.
        QCOMPARE(line.optionIds, (QList<qint64>{22, 99, 21}));
        QCOMPARE(line.optionNames, u"Şeker\nSüt"_s);
        QCOMPARE(line.optionTotal, 3.0);
        // Base price 10 plus 3 for the two known options gives 13 a piece, and a quantity of 2
        // gives 26.
        QCOMPARE(line.unitPrice, 13.0);
        QCOMPARE(line.total, 26.0);
        QCOMPARE(answer.order->subtotal, 26.0);
        QCOMPARE(answer.order->remaining, 26.0);

        const auto rows = rig.queue();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).type, u"ticket_add"_s);
        // Compares raw bytes, so key order, the escaped quotes and the unescaped Turkish letters
        // all count. Only the line id is filled in, as it is made at run time. The list of known
        // items is empty because the server had no lines on this table.
        QCOMPARE(rows.at(0).payload,
                 QByteArray(R"({"table_id":3,"local_item_id":)") + QByteArray::number(line.id)
                     + ",\"product_id\":1,\"variant_id\":77,\"option_ids\":[22,99,21],\"note\":\"az \\\"şekerli\\\"\","
                       "\"person_count\":4,\"quantity\":2,\"known_item_ids\":[]}");

        // A variant the product has gives its price and name.
        const TicketSnapshot second = VELNORA_AWAIT(rig.repository->addItem(3, 1, 11, {}, QString(), 4));
        QCOMPARE(lastLine(second).variantName, u"Büyük"_s);
        QCOMPARE(lastLine(second).unitPrice, 15.0);
        // The second add joins the local order made by the first instead of opening another one.
        QCOMPARE(second.order->id, answer.order->id);

        // Without a catalogue entry there is no price to work with, so the add fails and the queue
        // keeps its two earlier rows.
        const auto unknown = awaitResult(rig.repository->addItem(3, 9, std::nullopt, {}, QString(), 4));
        QCOMPARE(unknown.errorAs<ApiException>()->message, u"Ürün çevrimdışı önbellekte bulunamadı."_s);
        QCOMPARE(rig.queue().size(), 2);
    }

    // The server has never seen an offline line, so later edits to it are folded into its queued
    // add instead of being queued after it. Four calls here leave a single row that describes the
    // final state of the line.
    void rewritesOfAnOfflineLineKeepTheKeyOrder()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(3, 1, 11, {21}, u"a"_s, 2));
        const qint64 localId = lastLine(added).id;
        VELNORA_AWAIT(rig.repository->updateQuantity(localId, 3));
        VELNORA_AWAIT(rig.repository->updateQuantity(localId, 5));
        const TicketSnapshot customized = VELNORA_AWAIT(rig.repository->customizeItem(localId, std::nullopt, {22, 21}, u"b"_s));
        // Dropping variant 11 returns the base price to 10, and options 21 and 22 add 3, so five
        // pieces cost 65.
        QCOMPARE(lastLine(customized).total, 5 * 13.0);

        const auto rows = rig.queue();
        QCOMPARE(rows.size(), 1);
        // The order is read from the payload text, since QJsonObject sorts its keys and could not
        // show it. The values are then checked through the parsed object, where order does not
        // matter.
        QCOMPARE(objectMemberOrder(rows.at(0).payload, {}),
                 (QStringList{u"table_id"_s, u"local_item_id"_s, u"product_id"_s, u"variant_id"_s, u"option_ids"_s,
                              u"note"_s, u"person_count"_s, u"quantity"_s, u"known_item_ids"_s}));
        const QJsonObject payload = rig.payload(0);
        QCOMPARE(payload.value(u"quantity"_s).toInteger(), 5);
        QVERIFY(payload.value(u"variant_id"_s).isNull());
        QCOMPARE(payload.value(u"option_ids"_s).toArray(), (QJsonArray{22, 21}));
        QCOMPARE(payload.value(u"note"_s).toString(), u"b"_s);
        // Lists the server line that was there at the time of the add, not the offline line
        // itself.
        QCOMPARE(payload.value(u"known_item_ids"_s).toArray(), QJsonArray{100});

        // Server lines queue their own operations, keys in order.
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 2));
        VELNORA_AWAIT(rig.repository->customizeItem(100, std::nullopt, {21}, u"c"_s));
        const auto all = rig.queue();
        QCOMPARE(all.at(1).payload, QByteArray(R"({"table_id":3,"item_id":100,"quantity":2})"));
        QCOMPARE(all.at(2).payload,
                 QByteArray(R"({"table_id":3,"item_id":100,"variant_id":null,"option_ids":[21],"note":"c"})"));
    }

    void localIdsStayDistinctUnderAFrozenClock()
    {
        // With the time standing still, ids taken from the clock alone would collide. The order,
        // both lines and the payment must still get four different negative ids.
        TicketsRig rig([] { return qint64(1765800000000000); });
        VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        const TicketSnapshot paid = VELNORA_AWAIT(rig.repository->payAmount(
            VELNORA_AWAIT(rig.repository->showTable(3)).order->id, u"cash"_s, 5));
        const QList<qint64> ids{paid.order->id, paid.items.at(0).id, paid.items.at(1).id, paid.payments.at(0).id};
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 4);
        for (qint64 id : ids)
            QVERIFY(id < 0);
        // Deleting one line removes only that line and its add.
        const TicketSnapshot after = VELNORA_AWAIT(rig.repository->deleteItem(paid.items.at(0).id));
        QCOMPARE(after.items.size(), 1);
        QCOMPARE(rig.queueTypes(), (QStringList{u"ticket_add"_s, u"ticket_pay_amount"_s}));
    }

    // Quantity zero acts as a delete. With its only line gone, the offline order has nothing left
    // to send for its add or its meta, so both rows leave the queue, and no delete or close is
    // queued for an order the server never had.
    void quantityZeroOfTheOnlyOfflineLineEndsTheLocalOrder()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.repository->showTable(3));
        // Table 4 gets a server order, so that a second meta operation is in the queue and a
        // removal that ignores the table would be noticed.
        serveOpenTicket(rig.remote, 4);
        VELNORA_AWAIT(rig.repository->showTable(4));
        rig.remote.failAll = networkFailure();
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        VELNORA_AWAIT(rig.repository->updateMeta(added.order->id, 3, u"Ayşe"_s, u"pencere"_s));
        VELNORA_AWAIT(rig.repository->updateMeta(VELNORA_AWAIT(rig.repository->showTable(4)).order->id, 1, QString(), QString()));
        VELNORA_AWAIT(rig.repository->payAmount(added.order->id, u"cash"_s, 4));
        QCOMPARE(rig.queueTypes(), (QStringList{u"ticket_add"_s, u"ticket_meta"_s, u"ticket_meta"_s, u"ticket_pay_amount"_s}));

        const TicketSnapshot answer = VELNORA_AWAIT(rig.repository->updateQuantity(lastLine(added).id, 0));
        QVERIFY(!answer.order);
        QVERIFY(answer.items.isEmpty());
        QVERIFY(answer.payments.isEmpty());
        // Only the order and its contents go; the catalogue has to stay for the next offline add.
        QCOMPARE(answer.catalog, added.catalog);
        // The other table's meta and the payment stay.
        QCOMPARE(rig.queueTypes(), (QStringList{u"ticket_meta"_s, u"ticket_pay_amount"_s}));
        // Both meta rows have the same type, so the table id shows which of them was left.
        QCOMPARE(rig.payload(0).value(u"table_id"_s).toInteger(), 4);
        QCOMPARE(rig.tables.states.last(), u"3 - 0 0"_s);
    }

    void deletingTheLastServerLineQueuesDeleteThenClose()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();
        const TicketSnapshot answer = VELNORA_AWAIT(rig.repository->deleteItem(100));
        QVERIFY(!answer.order);
        QVERIFY(answer.items.isEmpty());
        const auto rows = rig.queue();
        QCOMPARE(rig.queueTypes(), (QStringList{u"ticket_delete"_s, u"ticket_close"_s}));
        QCOMPARE(rows.at(0).payload, QByteArray(R"({"table_id":3,"item_id":100})"));
        QCOMPARE(rows.at(1).payload, QByteArray(R"({"table_id":3})"));
    }

    // An offline close tolerates a remainder of up to 0.009, limit included, which absorbs
    // rounding in the sums. With 0.0091 left the order counts as unpaid.
    void closeOfflineAtTheEdge_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("closes");
        QTest::newRow("0.009 left") << 0.009 << true;
        QTest::newRow("0.0091 left") << 0.0091 << false;
    }
    void closeOfflineAtTheEdge()
    {
        QFETCH(double, left);
        QFETCH(bool, closes);
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        // Set on the server's copy before loading, so the remainder reaches the repository as part
        // of the snapshot.
        rig.remote.table(3).order->remaining = left;
        const TicketSnapshot loaded = VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();
        const auto outcome = awaitResult(rig.repository->close(loaded.order->id));
        if (closes) {
            QVERIFY(outcome.value && !outcome.value->order);
            QCOMPARE(rig.queueTypes(), QStringList{u"ticket_close"_s});
        } else {
            QCOMPARE(outcome.errorAs<ApiException>()->message, u"Ödenmemiş adisyon çevrimdışıyken kapatılamaz."_s);
            QVERIFY(rig.queue().isEmpty());
            // A refused close must leave the order in place, not only queue nothing.
            QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), loaded);
        }
    }

    void offlinePaymentsTakeAtMostWhatRemains()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1)); // line 101, 30
        VELNORA_AWAIT(rig.remote.payAmount(500, u"cash"_s, 5));                   // payment 102
        const TicketSnapshot loaded = VELNORA_AWAIT(rig.repository->showTable(3));
        QCOMPARE(loaded.order->remaining, 35.0);
        rig.remote.failAll = networkFailure();

        ItemUnits units{{101, 1}};
        const TicketSnapshot byLines = VELNORA_AWAIT(rig.repository->payItems(loaded.order->id, u"multinet"_s, units));
        // Paying by line offline lowers the remainder but marks no line as paid; the operation is
        // queued as a plain amount of 30.
        for (const TicketItem &item : byLines.items)
            QVERIFY(!item.isPaid);
        QCOMPARE(byLines.order->remaining, 5.0);
        const TicketSnapshot capped = VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 100));
        QCOMPARE(capped.payments.last().amount, 5.0);
        QCOMPARE(capped.order->remaining, 0.0);
        QCOMPARE(capped.order->paidTotal, 40.0);
        const TicketSnapshot nothing = VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 1));
        // With nothing remaining, the call succeeds without a new payment, and the queue below
        // still has two rows.
        QCOMPARE(nothing, capped);

        const auto rows = rig.queue();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).payload,
                 QByteArray(R"({"table_id":3,"payment_type":"multinet","amount":30,"known_payment_ids":[102],"marks_sent":true})"));
        // The queued amount is the capped 5, not the 100 asked for. The known payments still list
        // only 102 from the server, although an offline payment came before this one.
        QCOMPARE(rows.at(1).payload,
                 QByteArray(R"({"table_id":3,"payment_type":"cash","amount":5,"known_payment_ids":[102],"marks_sent":true})"));

        ItemUnits missing{{999, 1}};
        const auto refused = awaitResult(rig.repository->payItems(loaded.order->id, u"cash"_s, missing));
        // An unknown line id is an error of another type than the ApiException used for server and
        // offline refusals.
        QVERIFY(refused.error && !refused.errorAs<ApiException>());
    }

    // Lines of 10 + 10 give 20, and 20 minus 50 would be negative, so total and remainder stop at
    // 0. The discount itself stays at 50 and is not cut to fit.
    void discountAboveTheSubtotalGivesZero()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        rig.remote.table(3).order->discountTotal = 50;
        VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();
        const TicketSnapshot answer = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        QCOMPARE(answer.order->subtotal, 20.0);
        QCOMPARE(answer.order->total, 0.0);
        QCOMPARE(answer.order->remaining, 0.0);
        QCOMPARE(answer.order->discountTotal, 50.0);
    }

    void showTableOfflineAndAfterARestart()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();

        // Table 8 was never opened, so there is no copy to fall back on. The error carries the
        // network flag and no status code.
        const auto never = awaitResult(rig.repository->showTable(8));
        QCOMPARE(never.errorAs<ApiException>()->message,
                 u"Bu masa henüz çevrimdışı kullanım için indirilmedi. İnternet geldiğinde bir kez açın."_s);
        QVERIFY(never.errorAs<ApiException>()->isNetworkError);
        QVERIFY(!never.errorAs<ApiException>()->statusCode);

        const TicketSnapshot changed = VELNORA_AWAIT(rig.repository->addItem(3, 2, std::nullopt, {}, QString(), 2));
        QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), changed);

        // The new repository starts with nothing in memory, while the database keeps the changed
        // snapshot. Line and order calls therefore fail until showTable has read it back.
        rig.rebuild();
        // Line and order operations look in memory only.
        const auto notLoaded = awaitResult(rig.repository->updateQuantity(100, 2));
        QCOMPARE(notLoaded.errorAs<ApiException>()->message, u"Adisyon kalemi yerelde bulunamadı."_s);
        const auto noOrder = awaitResult(rig.repository->close(changed.order->id));
        QCOMPARE(noOrder.errorAs<ApiException>()->message, u"Adisyon yerelde bulunamadı."_s);
        QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), changed);

        VELNORA_AWAIT(rig.database.clearActiveScope());
        QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), changed); // memory first
        // With memory emptied again and no active scope, the stored copy cannot be looked up. That
        // is a missing session, not a connection problem, so the network flag is off.
        rig.rebuild();
        const auto noScope = awaitResult(rig.repository->showTable(3));
        QCOMPARE(noScope.errorAs<ApiException>()->message, u"Yerel müşteri oturumu bulunamadı."_s);
        QVERIFY(!noScope.errorAs<ApiException>()->isNetworkError);
    }

    // The change can only be kept if its operation is stored. When queueing fails, the snapshot
    // must stay as loaded, or the screen would show a quantity that will never be sent.
    void withoutAScopeQueueingFailsAndNothingChanges()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        const TicketSnapshot loaded = VELNORA_AWAIT(rig.repository->showTable(3));
        VELNORA_AWAIT(rig.database.clearActiveScope());
        rig.remote.failAll = networkFailure();
        const auto outcome = awaitResult(rig.repository->updateQuantity(100, 4));
        QCOMPARE(outcome.errorAs<ApiException>()->message, u"Yerel müşteri oturumu bulunamadı."_s);
        QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)), loaded);
        QVERIFY(rig.queue().isEmpty());
    }

    // A move touches two tables, so it is never queued: offline it fails with the network flag
    // set, and once the remote answers again the same call goes through.
    void movingATicketNeedsTheServer()
    {
        TicketsRig rig;
        serveOpenTicket(rig.remote);
        const TicketSnapshot loaded = VELNORA_AWAIT(rig.repository->showTable(3));
        rig.remote.failAll = networkFailure();
        const auto outcome = awaitResult(rig.repository->transfer(loaded.order->id, 4));
        QCOMPARE(outcome.errorAs<ApiException>()->message,
                 u"Çakışmayı önlemek için masa taşıma işlemi internet bağlantısı gerektirir."_s);
        QVERIFY(outcome.errorAs<ApiException>()->isNetworkError);
        QVERIFY(rig.queue().isEmpty());

        rig.remote.failAll.reset();
        const TicketSnapshot moved = VELNORA_AWAIT(rig.repository->transfer(loaded.order->id, 4));
        QCOMPARE(moved.table.id, 4);
        const auto cached = VELNORA_AWAIT(rig.database.readCache(TicketsRig::scope, u"ticket:3"_s));
        // The stored entry of table 3 still equals the ticket as loaded: the move does not rewrite
        // the cache of the table it came from.
        QCOMPARE(TicketSnapshot::fromJson(*cached), loaded);
    }

    // The first row stored under an id wins: the second call raises no error, yet its different
    // payload is dropped. Queueing the same operation twice is therefore harmless.
    void aRepeatedOperationIdIsIgnored()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.database.enqueueText(u"1-2"_s, R"({"table_id":3})", 5, u"ticket_close"_s));
        VELNORA_AWAIT(rig.database.enqueueText(u"1-2"_s, R"({"table_id":4})", 5, u"ticket_close"_s));
        QCOMPARE(rig.queue().size(), 1);
        QCOMPARE(rig.queue().at(0).payload, QByteArray(R"({"table_id":3})"));
    }

    // The lists are compared as multisets. Comparing them as plain sets would pass 1, 1 against 1,
    // and checking only that each left id occurs on the right would pass 1, 1 against 1, 2.
    void sameIdsCountsRepetitions_data()
    {
        QTest::addColumn<QList<qint64>>("left");
        QTest::addColumn<QList<qint64>>("right");
        QTest::addColumn<bool>("same");
        QTest::newRow("order ignored") << QList<qint64>{3, 1} << QList<qint64>{1, 3} << true;
        QTest::newRow("repetition counts") << QList<qint64>{1, 1} << QList<qint64>{1} << false;
        QTest::newRow("same length, other ids") << QList<qint64>{1, 1} << QList<qint64>{1, 2} << false;
        QTest::newRow("empty") << QList<qint64>{} << QList<qint64>{} << true;
    }
    void sameIdsCountsRepetitions()
    {
        QFETCH(QList<qint64>, left);
        QFETCH(QList<qint64>, right);
        QFETCH(bool, same);
        QCOMPARE(sameIds(left, right), same);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it; without that the class would lack its meta-object code when linking.
VELNORA_TEST_MAIN(TestOfflineTicketsRepository)
#include "tst_offline_tickets_repository.moc"
