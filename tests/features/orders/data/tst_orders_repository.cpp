/*
 * Drives the order repository through its API service and HTTP client against a scripted local
 * server, with a stub in place of the sign-in. An operation name selects a repository call in
 * run(), which turns the result into one line of text; outcomeText() does the same for errors.
 * Test rows can therefore compare plain strings, or the request the server recorded. Each row
 * builds its own Fixture, whose constructor must finish preparing the database before an operation
 * runs.
 */
#include "core/json/json_format_error.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "features/auth/data/auth_repository.h"
#include "features/orders/data/orders_api_service.h"
#include "features/orders/data/remote_orders_repository.h"

#include "await_result.h"
#include "scripted_http_responder.h"
#include "test_environment.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Only the token step is used by the order repository.
class TokenOnlyAuth : public AuthRepository {
public:
    // Sent as "Bearer tok-7" in the authorization header. A test clears it to act as if nobody
    // were signed in.
    std::optional<QString> token = u"tok-7"_s;
    // With no co_return or co_await this is an ordinary function, so it throws at the call itself
    // and not when the task is awaited.
    QCoro::Task<AuthUser> login(QString, QString, bool) override { throw std::logic_error("unused"); }
    QCoro::Task<std::optional<AuthUser>> restoreSession() override { co_return std::nullopt; }
    QCoro::Task<std::optional<AuthUser>> refreshCurrentUser() override { co_return std::nullopt; }
    // The co_return makes this a coroutine; without it the function would end without returning a
    // task.
    QCoro::Task<void> logout() override { co_return; }
    // Reads the member when the coroutine runs, so a token changed after the fixture was built
    // takes effect on the next request.
    QCoro::Task<std::optional<QString>> accessToken() override { co_return std::optional<QString>(token); }
};

// Holds the whole chain from server to repository for one test. The members are built in the order
// they are declared, and later ones take earlier ones as arguments.
struct Fixture {
    Fixture()
        : database(env.root() + u"/velnora_offline.db"_s),
          client(server.url(u"/velnora/v1"_s), network, database, timing()), api(client), repository(api, auth)
    {
        // The availability state is one instance for the whole process. Resetting it here and in
        // the destructor keeps a dropped connection in one test from affecting the next.
        ConnectionAvailability::instance().reset();
        // The client is given the database when it is built, so the database is made ready here,
        // before a test can send its first request.
        VELNORA_AWAIT(database.initialize());
    }
    // The body runs before the members are destroyed, so the shared state is reset while the
    // client still exists.
    ~Fixture() { ConnectionAvailability::instance().reset(); }

    // Static because the constructor calls it while the members are still being built. Waits of
    // one millisecond keep the tests with dropped connections short.
    static ApiClient::Timing timing()
    {
        ApiClient::Timing t;
        t.firstRetryWait = std::chrono::milliseconds(1);
        t.laterRetryWait = std::chrono::milliseconds(1);
        return t;
    }

    // Declared first and so destroyed last: the database file lies under this environment's root
    // and must be closed before the environment goes. Moving the server below the client would
    // make the constructor ask an unbuilt server for its URL.
    TestEnvironment env;
    ScriptedHttpResponder server;
    QNetworkAccessManager network;
    LocalDatabase database;
    ApiClient client;
    OrdersApiService api;
    TokenOnlyAuth auth;
    RemoteOrdersRepository repository;
};

// Keeps the order of the list, so a repository that sorted it would be noticed. Only ids are
// shown; an empty list gives "orders=[]".
QString ordersText(const QList<OrderPreview> &orders)
{
    QStringList ids;
    for (const OrderPreview &order : orders)
        ids.append(QString::number(order.id));
    return u"orders=["_s + ids.join(u',') + u']';
}

// Runs one operation by name and describes its result in a line.
QCoro::Task<QString> run(OrdersRepository &repository, QString name)
{
    // The name is taken by value because a coroutine can outlive a temporary passed by its caller.
    // The repository is only a reference and must stay alive until the task has finished.
    if (name == u"active")
        co_return ordersText(co_await repository.active());
    // The batch is awaited in the coroutine and then handed to a lambda that is called on the
    // spot, so both the latest id and the orders come from a single request.
    if (name == u"events bootstrap")
        co_return [](const OrderEventBatch &b) { return u"latest=%1 "_s.arg(b.latestId) + ordersText(b.orders); }(
            co_await repository.events(0, true));
    // Leaves out the second argument; the matching request row expects this to be sent as
    // bootstrap=false.
    if (name == u"events")
        co_return [](const OrderEventBatch &b) { return u"latest=%1 "_s.arg(b.latestId) + ordersText(b.orders); }(
            co_await repository.events(1040));
    if (name == u"history")
        co_return ordersText(co_await repository.history());
    if (name == u"returns")
        co_return ordersText(co_await repository.returns());
    // Both names use the same repository method. "accept" omits the third argument, which must
    // arrive as auto_accept false, while "ready auto" passes true.
    if (name == u"accept" || name == u"ready auto") {
        OrderStatusResult result;
        if (name == u"accept")
            result = co_await repository.updateStatus(1001, 1);
        else
            result = co_await repository.updateStatus(1001, 2, true);
        // The id is filled in first, then message and flag together in one arg call. A percent
        // sign followed by a digit in the server's message is thus not mistaken for a placeholder.
        co_return u"order=%1 message=%2 remove=%3"_s.arg(result.order.id)
            .arg(result.message, result.removeFromActive ? u"true"_s : u"false"_s);
    }
    // There is no result to describe, so "done" only tells that the call ended without an
    // exception.
    if (name == u"printed") {
        co_await repository.markPrinted(1001);
        co_return u"done"_s;
    }
    // Spells out every part of the options: a missing message shows as "none", and a reason that
    // needs a product gets the suffix "/product".
    if (name == u"options") {
        const RejectionOptions options = co_await repository.rejectionOptions(1001);
        QStringList reasons;
        for (const RejectionReason &reason : options.reasons)
            reasons.append(reason.code + u'/' + reason.label + (reason.requiresProduct ? u"/product"_s : QString()));
        QStringList products;
        // Follows the container's own order, so the text also shows where a repeated id ends up.
        for (const auto &[id, label] : options.products)
            products.append(id + u'=' + label);
        co_return u"allowed=%1 message=%2 reasons=[%3] products=[%4]"_s.arg(
            options.allowed ? u"true"_s : u"false"_s, options.message.value_or(u"none"_s), reasons.join(u','),
            products.join(u','));
    }
    if (name == u"reject") {
        co_await repository.reject(1001, OrderRejection{u"restaurant_busy"_s, u"Mutfak dolu"_s, std::nullopt});
        co_return u"done"_s;
    }
    if (name == u"reject product") {
        co_await repository.reject(1001, OrderRejection{u"out_of_stock"_s, u"Künefe bitti"_s, u"42"_s});
        co_return u"done"_s;
    }
    if (name == u"table")
        co_return ordersText(co_await repository.tableOrders(8));
    // A misspelt name in a row ends here and appears as "other error", so it cannot pass for a
    // real result.
    throw std::logic_error("unknown operation");
}

// Specific errors are tested before the general one, and the value is read only when there is no
// error. An API error without a status code is shown as 0.
QString outcomeText(const Outcome<QString> &outcome)
{
    if (auto api = outcome.errorAs<ApiException>())
        return u"api error %1: %2"_s.arg(api->statusCode.value_or(0)).arg(api->message);
    if (outcome.errorAs<JsonFormatError>())
        return u"format error"_s;
    if (outcome.error)
        return u"other error"_s;
    return *outcome.value;
}

// One answer that suits every operation: lists read "orders", status changes read "order" and the
// options read "allowed". Keys an operation does not need are ignored.
const QByteArray anyOk = R"({"success":true,"data":{"orders":[],"order":{"id":1001},"allowed":true}})";

} // namespace

class TestOrdersRepository : public QObject {
    Q_OBJECT

private slots:
    // Bodies are compared byte for byte, so key order and spacing count. An empty body column
    // means that nothing may be sent with the request.
    void sendsEachRequest_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        const QByteArray base = "/velnora/v1/";
        QTest::newRow("active") << u"active"_s << QByteArray("GET") << base + "orders/active" << QByteArray();
        QTest::newRow("events bootstrap") << u"events bootstrap"_s << QByteArray("GET")
                                          << base + "orders/events?after_id=0&bootstrap=true" << QByteArray();
        QTest::newRow("events") << u"events"_s << QByteArray("GET")
                                << base + "orders/events?after_id=1040&bootstrap=false" << QByteArray();
        QTest::newRow("history") << u"history"_s << QByteArray("GET") << base + "orders/history" << QByteArray();
        QTest::newRow("returns") << u"returns"_s << QByteArray("GET") << base + "orders/returns" << QByteArray();
        QTest::newRow("accept") << u"accept"_s << QByteArray("PUT") << base + "orders/1001/status"
                                << QByteArray(R"({"status":1,"auto_accept":false})");
        QTest::newRow("ready automatically") << u"ready auto"_s << QByteArray("PUT") << base + "orders/1001/status"
                                             << QByteArray(R"({"status":2,"auto_accept":true})");
        QTest::newRow("printed") << u"printed"_s << QByteArray("POST") << base + "orders/1001/printed" << QByteArray();
        QTest::newRow("options") << u"options"_s << QByteArray("GET") << base + "orders/1001/rejection-options"
                                 << QByteArray();
        // Without a product the product_id key must be absent, not null; the next row shows it
        // added at the end when there is one.
        QTest::newRow("reject without product")
            << u"reject"_s << QByteArray("POST") << base + "orders/1001/reject"
            << QByteArray(R"({"reason_code":"restaurant_busy","note":"Mutfak dolu"})");
        QTest::newRow("reject with product")
            << u"reject product"_s << QByteArray("POST") << base + "orders/1001/reject"
            << QByteArray(R"({"reason_code":"out_of_stock","note":"Künefe bitti","product_id":"42"})");
        // Table orders live under tables/, not under orders/ like the other targets.
        QTest::newRow("table") << u"table"_s << QByteArray("GET") << base + "tables/8/qr-orders" << QByteArray();
    }
    void sendsEachRequest()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        Fixture f;
        // The same answer is given whatever was asked, so a wrong method or path shows up in the
        // comparisons below and not as a server error.
        f.server.setFallback(ScriptedAnswer::json(200, anyOk));
        const Outcome<QString> outcome = awaitResult(run(f.repository, operation));
        QVERIFY2(!outcome.error, qPrintable(outcomeText(outcome)));
        QCOMPARE(f.server.requests().size(), 1); // nothing retried, nothing else sent
        const RecordedRequest &request = f.server.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-7"));
        QCOMPARE(request.body, body);
    }

    void readsEachAnswer_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        const QByteArray two = R"({"data":{"orders":[{"id":3},{"id":1}]}})";
        // The ids 3 and 1 must come back in that order, since the server decides the sequence.
        QTest::newRow("list in server order") << u"active"_s << two << u"orders=[3,1]"_s;
        // A missing list and, in the next row, a null one both mean no orders. A value of another
        // type is an error.
        QTest::newRow("list without orders") << u"history"_s << QByteArray(R"({"data":{}})") << u"orders=[]"_s;
        QTest::newRow("list with null orders") << u"returns"_s << QByteArray(R"({"data":{"orders":null}})")
                                               << u"orders=[]"_s;
        QTest::newRow("orders as an object") << u"active"_s << QByteArray(R"({"data":{"orders":{"id":1}}})")
                                             << u"format error"_s;
        // One bad element fails the whole list; it is not skipped so that the rest can be shown.
        QTest::newRow("an order that is no object") << u"history"_s << QByteArray(R"({"data":{"orders":[5]}})")
                                                    << u"format error"_s;
        QTest::newRow("data not an object") << u"returns"_s << QByteArray(R"({"data":[]})") << u"format error"_s;
        // The order has a number but no id, and an order without an id cannot be read.
        QTest::newRow("order of a wrong field") << u"active"_s << QByteArray(R"({"data":{"orders":[{"number":10482}]}})")
                                                << u"format error"_s;
        // A missing latest id becomes 0; it is not derived from order 1041 in the same answer.
        QTest::newRow("events without latest id") << u"events"_s << QByteArray(R"({"data":{"orders":[{"id":1041}]}})")
                                                  << u"latest=0 orders=[1041]"_s;
        // A numeric text is accepted as the latest id, and the missing list counts as empty.
        QTest::newRow("events latest id as text") << u"events bootstrap"_s
                                                  << QByteArray(R"({"data":{"latest_id":"1044"}})")
                                                  << u"latest=1044 orders=[]"_s;
        // Stricter than the other lists: here a missing or null "orders" is a format error, not an
        // empty list.
        QTest::newRow("qr orders without orders") << u"table"_s << QByteArray(R"({"data":{}})") << u"format error"_s;
        QTest::newRow("qr orders null") << u"table"_s << QByteArray(R"({"data":{"orders":null}})") << u"format error"_s;
        QTest::newRow("qr orders") << u"table"_s << QByteArray(R"({"data":{"orders":[{"id":1005}]}})")
                                   << u"orders=[1005]"_s;
        QTest::newRow("status with top-level message")
            << u"accept"_s
            << QByteArray(R"({"message":"Sipariş kabul edildi.","data":{"order":{"id":1001},"remove_from_active":true}})")
            << u"order=1001 message=Sipariş kabul edildi. remove=true"_s;
        // Only a message beside "data" counts. The one inside is passed over for the built-in
        // text, and the absent flag reads as false.
        QTest::newRow("status message only inside data")
            << u"accept"_s << QByteArray(R"({"data":{"order":{"id":1001},"message":"iç mesaj"}})")
            << u"order=1001 message=Sipariş güncellendi. remove=false"_s;
        QTest::newRow("status message null") << u"accept"_s
                                             << QByteArray(R"({"message":null,"data":{"order":{"id":1001}}})")
                                             << u"order=1001 message=Sipariş güncellendi. remove=false"_s;
        // Null falls back to the built-in text, but a message of the wrong type is an error.
        QTest::newRow("status message a number") << u"accept"_s
                                                 << QByteArray(R"({"message":5,"data":{"order":{"id":1001}}})")
                                                 << u"format error"_s;
        // The text "true" is not converted: the flag must be a real boolean when it is present.
        QTest::newRow("status remove flag as text")
            << u"accept"_s << QByteArray(R"({"data":{"order":{"id":1001},"remove_from_active":"true"}})")
            << u"format error"_s;
        QTest::newRow("status without order") << u"accept"_s << QByteArray(R"({"data":{}})") << u"format error"_s;
        // Text as "data" would be a format error for a list. This operation needs no payload, so a
        // successful status is enough.
        QTest::newRow("printed whatever the payload") << u"printed"_s << QByteArray(R"({"data":"tamam"})")
                                                      << u"done"_s;
        QTest::newRow("reject whatever the payload") << u"reject"_s << QByteArray(R"({"success":true})") << u"done"_s;
        // Code 7 becomes "7", and requires_product 1 is not true, so no suffix follows. The second
        // product 42 replaces the first one's label but keeps its place; a product without id is
        // listed as "null", and label 9 becomes text. The raw string needs its own delimiter
        // because the label ending in a bracket and a quote would otherwise close it early.
        QTest::newRow("options")
            << u"options"_s
            << QByteArray(R"json({"data":{"allowed":true,"message":null,"reasons":[{"code":"out_of_stock","label":"Ürün tükendi","requires_product":true},{"code":7,"label":"Yoğun","requires_product":1}],"products":[{"id":42,"label":"Künefe"},{"id":"57","label":"Ayran"},{"id":42,"label":"Künefe (büyük)"},{"label":9}]}})json")
            << u"allowed=true message=none reasons=[out_of_stock/Ürün tükendi/product,7/Yoğun] "
               u"products=[42=Künefe (büyük),57=Ayran,null=9]"_s;
        // Only a real true allows the rejection. The number 1 reads as false and, unlike the
        // status flag given as text, raises no error.
        QTest::newRow("options allowed as 1") << u"options"_s << QByteArray(R"({"data":{"allowed":1}})")
                                              << u"allowed=false message=none reasons=[] products=[]"_s;
        QTest::newRow("options refused with a message")
            << u"options"_s << QByteArray(R"({"data":{"allowed":false,"message":"Reddedilemez."}})")
            << u"allowed=false message=Reddedilemez. reasons=[] products=[]"_s;
        QTest::newRow("options message a number") << u"options"_s << QByteArray(R"({"data":{"message":3}})")
                                                  << u"format error"_s;
        QTest::newRow("options reasons an object") << u"options"_s << QByteArray(R"({"data":{"reasons":{}}})")
                                                   << u"format error"_s;
        // As with orders, an element that is no object fails the whole answer.
        QTest::newRow("options product not an object") << u"options"_s << QByteArray(R"({"data":{"products":[42]}})")
                                                       << u"format error"_s;
        // The "422:" prefix is this table's own way to ask for another status; it is cut off
        // before the answer is sent.
        QTest::newRow("server refusal keeps its message")
            << u"reject"_s << QByteArray("422:{\"message\":\"Eksik ürünü seçin.\"}") << u"api error 422: Eksik ürünü seçin."_s;
    }
    void readsEachAnswer()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        Fixture f;
        int status = 200;
        // Answers without the prefix go out with status 200. The four characters removed are
        // exactly "422:", which leaves plain JSON.
        if (answer.startsWith("422:")) {
            status = 422;
            answer = answer.mid(4);
        }
        f.server.setFallback(ScriptedAnswer::json(status, answer));
        QCOMPARE(outcomeText(awaitResult(run(f.repository, operation))), expected);
    }

    void noSessionSendsNothing_data()
    {
        QTest::addColumn<QString>("operation");
        // One name for each repository method; variants such as "ready auto" would repeat a method
        // already listed.
        for (const char *name : {"active", "events", "history", "returns", "accept", "printed", "options", "reject",
                                 "table"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void noSessionSendsNothing()
    {
        QFETCH(QString, operation);
        Fixture f;
        // Cleared after the fixture is built, which works because the stub reads its token anew on
        // each call.
        f.auth.token = std::nullopt;
        // The 401 is raised on this side: the check below finds no recorded request, so neither
        // code nor message came from the server.
        QCOMPARE(outcomeText(awaitResult(run(f.repository, operation))),
                 u"api error 401: Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."_s);
        QVERIFY(f.server.requests().isEmpty());
    }

    // Only the history answers from the read cache when the server is out of reach.
    void onlyHistoryFallsBackToTheReadCache()
    {
        Fixture f;
        // The scope is set before the first request, so the online and the offline calls run under
        // the same one.
        VELNORA_AWAIT(f.database.setActiveScope(7));
        const QByteArray list = R"({"data":{"orders":[{"id":901},{"id":902}]}})";
        // One answer for each of the next three calls, all alike. Active and returns therefore
        // also succeed once, so their later failure is not for want of an earlier answer.
        f.server.enqueue({ScriptedAnswer::json(200, list), ScriptedAnswer::json(200, list),
                          ScriptedAnswer::json(200, list)});
        QCOMPARE(outcomeText(awaitResult(run(f.repository, u"history"_s))), u"orders=[901,902]"_s);
        QCOMPARE(outcomeText(awaitResult(run(f.repository, u"active"_s))), u"orders=[901,902]"_s);
        QCOMPARE(outcomeText(awaitResult(run(f.repository, u"returns"_s))), u"orders=[901,902]"_s);
        // The three queued answers are used up by now, so from here on each request meets a
        // dropped connection.
        f.server.setFallback(ScriptedAnswer::dropConnection());
        // The same two ids arrive although the server no longer answers, so they were stored by
        // the first history call.
        QCOMPARE(outcomeText(awaitResult(run(f.repository, u"history"_s))), u"orders=[901,902]"_s);
        // These lists must report the failure: showing old orders as if they were current would
        // mislead. The network flag tells a lost connection from a refusal by the server, and the
        // message names the operation that failed.
        for (const QString &live : {u"active"_s, u"returns"_s}) {
            const Outcome<QString> outcome = awaitResult(run(f.repository, live));
            const auto error = outcome.errorAs<ApiException>();
            QVERIFY2(error && error->isNetworkError, qPrintable(live));
        }
    }
};

VELNORA_TEST_MAIN(TestOrdersRepository)
#include "tst_orders_repository.moc"
