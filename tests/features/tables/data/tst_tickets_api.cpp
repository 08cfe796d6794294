/*
 * Tests the requests that the tickets repository sends and how it reads the answers. Calls with
 * different result types are brought to one type, Call, so that a single table of rows can drive
 * them against the scripted server and compare method, target and body byte for byte. Further
 * tests check that an empty token stops a call before the network, which reads may be answered
 * from the cache, and that the report's summaries keep the order of the document.
 */
#include "../api_fixture.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tickets_api_service.h"
#include "test_main.h"

#include <QtTest>

#include <functional>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Serves as the answer to all rows of sendsEveryRequest, so it holds a complete ticket that the
// calls can read whatever they asked for.
const QByteArray snapshotAnswer =
    R"({"message":"ok","data":{"table":{"id":3,"name":"İÇ-1","capacity":4,"rank":1},"order":null,"items":[],"payments":[],"empty_tables":[],"catalog":{}}})";

// The value of "data", which the tests wrap themselves. The summaries stand as today, before,
// month, which is not alphabetical: a detour through a QJsonObject would sort them to before,
// month, today and give the titles Dün, Bu Ay, Bugün.
const QByteArray reportData =
    R"({"range":{"filter":"last_7","title":"Son 7 gün","start_date":"2026-07-25","end_date":"2026-07-31"},)"
    R"("quick_summary":{"today":{"title":"Bugün","totals":{"cash":10,"credit_card":5,"total":15}},)"
    R"("before":{"title":"Dün"},"month":{"title":"Bu Ay"}},)"
    R"("kpis":{},"business_health":{},"payments":{},"chart":{}})";

using Call = std::function<QCoro::Task<void>(RemoteTicketsRepository &)>;

// Drops the result but lets an exception through, so the tests still see the error. The task is
// taken by value and so lives in this coroutine until it has finished.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

struct TicketsStack : ApiFixture {
    // The remote repository is built from api, which must therefore be declared before it. The
    // database is initialized here because history and reports are cached in it.
    TicketsStack() : api(client), remote(api, tokenProvider()) { VELNORA_AWAIT(database.initialize()); }
    TicketsApiService api;
    RemoteTicketsRepository remote;
};

QStringList titles(const TableReport &report)
{
    QStringList list;
    for (const ReportQuickSummary &summary : report.quickSummaries)
        list << summary.title;
    return list;
}

} // namespace

// Makes Call usable as a type of test data. The macro has to stand at global scope, outside the
// namespaces.
Q_DECLARE_METATYPE(Call)

class TestTicketsApi : public QObject {
    Q_OBJECT
private slots:
    void sendsEveryRequest_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        // Puts the common path prefix in front of the target, so the rows show just the part that
        // differs.
        auto row = [](const char *name, Call call, const char *method, const char *target, const char *body) {
            QTest::newRow(name) << call << QByteArray(method) << QByteArray("/velnora/v1/") + target << QByteArray(body);
        };
        row("show", [](auto &r) { return discard(r.showTable(3)); }, "GET", "tables/3/ticket", "");
        row("open", [](auto &r) { return discard(r.openOrder(3, 2)); }, "POST", "tables/3/order", R"({"person_count":2})");
        // A missing variant and a quantity that was not given leave their keys out, while empty
        // options and an empty note are sent as [] and "".
        row("add plain", [](auto &r) { return discard(r.addItem(3, 11, std::nullopt, {}, QString(), 2)); }, "POST",
            "tables/3/items", R"({"product_id":11,"option_ids":[],"note":"","person_count":2})");
        row("add with variant and quantity",
            [](auto &r) { return discard(r.addItem(3, 11, 7, {5, 2}, u"acısız"_s, 2, 3)); }, "POST", "tables/3/items",
            R"({"product_id":11,"variant_id":7,"option_ids":[5,2],"note":"acısız","person_count":2,"quantity":3})");
        row("customize without variant", [](auto &r) { return discard(r.customizeItem(12, std::nullopt, {4}, u"az"_s)); },
            "PUT", "table-items/12/customization", R"({"option_ids":[4],"note":"az"})");
        row("customize with variant", [](auto &r) { return discard(r.customizeItem(12, 9, {}, QString())); }, "PUT",
            "table-items/12/customization", R"({"variant_id":9,"option_ids":[],"note":""})");
        // A quantity of 0 is sent as it is and not turned into a DELETE.
        row("quantity", [](auto &r) { return discard(r.updateQuantity(12, 0)); }, "PUT", "table-items/12/quantity",
            R"({"quantity":0})");
        row("delete line", [](auto &r) { return discard(r.deleteItem(12)); }, "DELETE", "table-items/12", "");
        row("meta", [](auto &r) { return discard(r.updateMeta(81, 4, u"Ayşe"_s, u"cam kenarı"_s)); }, "PUT",
            "orders/81/meta", R"({"person_count":4,"waiter_name":"Ayşe","note":"cam kenarı"})");
        row("pay amount", [](auto &r) { return discard(r.payAmount(81, u"cash"_s, 120.5)); }, "POST",
            "orders/81/payments", R"({"payment_type":"cash","amount":120.5})");
        row("pay lines in the given order",
            [](auto &r) { return discard(r.payItems(81, u"credit_card"_s, {{15, 1}, {12, 2}})); }, "POST",
            "orders/81/payments", R"({"payment_type":"credit_card","item_units":{"15":1,"12":2}})");
        row("close", [](auto &r) { return discard(r.close(81)); }, "POST", "orders/81/close", "");
        row("transfer", [](auto &r) { return discard(r.transfer(81, 5)); }, "PUT", "orders/81/transfer",
            R"({"target_table_id":5})");
        // A 16-digit negative id must appear in the path in full, with its sign and without an
        // exponent.
        row("negative ids as decimals", [](auto &r) { return discard(r.deleteItem(-1765800000000000)); }, "DELETE",
            "table-items/-1765800000000000", "");
    }
    void sendsEveryRequest()
    {
        QFETCH(Call, call);
        TicketsStack f;
        f.server.setFallback(ScriptedAnswer::json(200, snapshotAnswer));
        QVERIFY(!awaitResult(call(f.remote)).error);
        // One request per call: a change uses the ticket in its own answer and does not fetch it
        // again.
        QCOMPARE(f.server.requests().size(), 1);
        QTEST(f.last().method, "method");
        QTEST(f.last().target, "target");
        QTEST(f.last().body, "body");
        QCOMPARE(f.last().header("authorization"), QByteArray("Bearer tkn"));
        // A POST without a body, as in the "close" row, must still state its length of 0.
        if (f.last().method == "POST" && f.last().body.isEmpty())
            QCOMPARE(f.last().header("content-length"), QByteArray("0"));
    }

    void reportQueries_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<std::optional<QString>>("start");
        QTest::addColumn<std::optional<QString>>("end");
        QTest::addColumn<QByteArray>("target");
        // A date that was not given is left out of the query altogether, not sent empty.
        QTest::newRow("filter only") << u"last_7"_s << std::optional<QString>() << std::optional<QString>()
                                     << QByteArray("/velnora/v1/table-reports?filter=last_7");
        QTest::newRow("range") << u"custom"_s << std::optional<QString>(u"2026-07-01"_s)
                               << std::optional<QString>(u"2026-07-31"_s)
                               << QByteArray("/velnora/v1/table-reports?filter=custom&start_date=2026-07-01&end_date=2026-07-31");
        // Characters with a meaning in a query must be escaped: the space becomes %20, & becomes
        // %26 and = becomes %3D. The letter ğ is sent as its two UTF-8 bytes, %C4%9F. An end date
        // may also go without a start date.
        QTest::newRow("values encoded") << u"a b&c=d"_s << std::optional<QString>() << std::optional<QString>(u"ğ/1"_s)
                                        << QByteArray("/velnora/v1/table-reports?filter=a%20b%26c%3Dd&end_date=%C4%9F%2F1");
    }
    void reportQueries()
    {
        QFETCH(QString, filter);
        QFETCH(std::optional<QString>, start);
        QFETCH(std::optional<QString>, end);
        TicketsStack f;
        f.server.setFallback(ScriptedAnswer::json(200, R"({"data":)" + reportData + "}"));
        QVERIFY(!awaitResult(f.remote.report(filter, start, end)).error);
        QTEST(f.last().target, "target");
    }

    void withoutATokenNothingIsSent()
    {
        TicketsStack f;
        // Empty instead of missing: it must be treated as no session, and not sent as an empty
        // bearer token.
        f.token = QString();
        const QList<Call> calls{
            [](auto &r) { return discard(r.showTable(3)); },          [](auto &r) { return discard(r.openOrder(3, 1)); },
            [](auto &r) { return discard(r.addItem(3, 1, std::nullopt, {}, {}, 1)); },
            [](auto &r) { return discard(r.customizeItem(1, std::nullopt, {}, {})); },
            [](auto &r) { return discard(r.updateQuantity(1, 2)); }, [](auto &r) { return discard(r.deleteItem(1)); },
            [](auto &r) { return discard(r.updateMeta(1, 1, {}, {})); },
            [](auto &r) { return discard(r.payAmount(1, u"cash"_s, 1)); },
            [](auto &r) { return discard(r.payItems(1, u"cash"_s, {{1, 1}})); },
            [](auto &r) { return discard(r.close(1)); },              [](auto &r) { return discard(r.transfer(1, 2)); },
            [](auto &r) { return discard(r.history()); },             [](auto &r) { return discard(r.receipt(1)); },
            [](auto &r) { return discard(r.report(u"last_7"_s)); }};
        // The calls can share one stack because a refused call leaves nothing behind on the
        // server, as the last check confirms.
        for (const Call &call : calls) {
            const auto failure = awaitResult(call(f.remote)).errorAs<ApiException>();
            QVERIFY(failure);
            QCOMPARE(failure->statusCode, std::optional<int>(401));
            QCOMPARE(failure->message, u"Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."_s);
        }
        QVERIFY(f.server.requests().isEmpty());
    }

    void readsThePastTickets()
    {
        TicketsStack f;
        // A data object without tickets is read as an empty list, not as an error.
        f.server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"data":{}})")));
        QCOMPARE(VELNORA_AWAIT(f.remote.history()).size(), 0);
        f.server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"data":{"tickets":[{"id":4,"order_code":"A-4","table_name":"İÇ-1","closed_at":"31.07.2026 23:29"}]}})")));
        const QList<PastTicketSummary> tickets = VELNORA_AWAIT(f.remote.history());
        QCOMPARE(tickets.size(), 1);
        // The closing time stays the text the server sent; it is not parsed as a date.
        QCOMPARE(tickets[0].closedAt, u"31.07.2026 23:29"_s);
        // The outer data object is required: tickets at the top level are a format error, even
        // though the list itself would be valid. An array in place of the data object is refused
        // as well.
        f.server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"tickets":[]})")));
        QVERIFY(awaitResult(f.remote.history()).errorAs<JsonFormatError>());
        f.server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"data":[]})")));
        QVERIFY(awaitResult(f.remote.showTable(1)).errorAs<JsonFormatError>());
    }

    void ticketsNeverComeFromTheReadCacheButHistoryDoes()
    {
        TicketsStack f;
        // An active scope is needed for the history to be cached. The ticket is then fetched under
        // the same conditions, so its absence later is not due to a missing scope.
        VELNORA_AWAIT(f.database.setActiveScope(5));
        f.server.enqueue(ScriptedAnswer::json(200, snapshotAnswer));
        f.server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"data":{"tickets":[{"id":4,"order_code":"A-4","table_name":"İÇ-1"}]}})")));
        VELNORA_AWAIT(f.remote.showTable(3));
        VELNORA_AWAIT(f.remote.history());
        // Both queued answers are used up by now, so from here on the calls meet a dropped
        // connection. An outdated ticket must not be shown as current, while the history may come
        // from its copy.
        f.server.setFallback(ScriptedAnswer::dropConnection());
        const auto ticket = awaitResult(f.remote.showTable(3)).errorAs<ApiException>();
        QVERIFY(ticket && ticket->isNetworkError);
        QCOMPARE(VELNORA_AWAIT(f.remote.history()).size(), 1);
    }

    void quickSummariesKeepTheDocumentOrder()
    {
        TicketsStack f;
        VELNORA_AWAIT(f.database.setActiveScope(5));
        f.server.enqueue(ScriptedAnswer::json(200, R"({"data":)" + reportData + "}"));
        // The same order is expected from the live answer and from the cached copy, so the cache
        // must not sort the keys either.
        const QStringList expected{u"Bugün"_s, u"Dün"_s, u"Bu Ay"_s};
        QCOMPARE(titles(VELNORA_AWAIT(f.remote.report(u"last_7"_s))), expected);
        // A 503 is enough to fall back on the copy; the connection need not be lost.
        f.server.setFallback(ScriptedAnswer::json(503, QByteArray(R"({"message":"bakım"})")));
        const TableReport cached = VELNORA_AWAIT(f.remote.report(u"last_7"_s));
        QCOMPARE(titles(cached), expected);
        QCOMPARE(cached.range.endDate, u"2026-07-31"_s);
        // Another period has no copy of its own.
        QVERIFY(awaitResult(f.remote.report(u"today"_s)).errorAs<ApiException>());
    }
};

// As the class with Q_OBJECT is defined in this .cpp file, its moc output has to be included after
// it.
VELNORA_TEST_MAIN(TestTicketsApi)
#include "tst_tickets_api.moc"
