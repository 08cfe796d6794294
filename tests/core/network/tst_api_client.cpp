/*
 * Drives ApiClient against a scripted local HTTP server and a database on a temporary file, then
 * checks the answer or the ApiException together with the requests the server recorded. Reads and
 * writes are held to different rules: a GET may be tried three times and may be answered from the
 * read cache, while a write is sent once. A typical test scripts the answers first, awaits one
 * call and then inspects the request log. The cache tests also need an active scope in the
 * database, set before the reads that fill it. The internet flag is shared by the whole process,
 * so it is reset around every test.
 */
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"

#include "await_result.h"
#include "scripted_http_responder.h"
#include "test_environment.h"
#include "test_main.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

// Lets a QVariant carry a ScriptedAnswer, which the data tables need for their columns. It has to
// stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(velnora::test::ScriptedAnswer)

namespace {

// The exact texts a caller is given, one for each way of failing: flag offline, deadline passed,
// connection refused, connection dropped, a 2xx answer that is no JSON object, and a JSON error
// answer without a usable message.
const QString offlineMessage = QStringLiteral("Sunucu bağlantısı yok. Yerel veriler kullanılacak.");
const QString timeoutMessage = QStringLiteral("Sunucu yanıt vermedi. Yerel veriler kullanılacak.");
const QString socketMessage = QStringLiteral("Sunucuya ulaşılamadı. Yerel veriler kullanılacak.");
const QString connectionMessage = QStringLiteral("Sunucu bağlantısı kurulamadı. Yerel veriler kullanılacak.");
const QString formatMessage = QStringLiteral("Sunucudan geçersiz bir yanıt alındı. Yerel veriler kullanılacak.");
const QString defaultMessage = QStringLiteral("İşlem tamamlanamadı.");

// Keeps the retry waits at 10 and 20 ms so that three attempts cost little time. The 5 s deadline
// leaves room for a slow machine; tests that want a timeout pass a shorter one.
ApiClient::Timing quickTiming(std::chrono::milliseconds deadline = 5000ms)
{
    ApiClient::Timing timing;
    timing.attemptDeadline = deadline;
    timing.firstRetryWait = 10ms;
    timing.laterRetryWait = 20ms;
    return timing;
}

// A client on a scripted responder, with a real database on a temporary file.
struct Fixture {
    // The arguments are references into the fixture's own members, and the database path is built
    // from env.root(), so this relies on the order in which the members are declared.
    explicit Fixture(ApiClient::Timing timing = quickTiming(), const QString &basePath = QStringLiteral("/velnora/v1"))
        : database(env.root() + QStringLiteral("/velnora_offline.db")),
          client(server.url(basePath), network, database, timing)
    {
    }

    // Members are built in this order and destroyed in reverse: the directory exists before the
    // database file in it, and the client goes before the server, network and database it was
    // given. Moving a member can break either side.
    TestEnvironment env;
    ScriptedHttpResponder server;
    QNetworkAccessManager network;
    LocalDatabase database;
    ApiClient client;
};

// Picks the client method by its HTTP name so that one data table can cover them all. It is no
// coroutine itself but hands on the client's task, so the client has to outlive the await.
QCoro::Task<QJsonObject> call(ApiClient &client, const QByteArray &method, const QString &path,
                              std::optional<QString> token, std::optional<QJsonObject> body = std::nullopt)
{
    // A body passed along with GET is dropped here, which lets the tests hand the same arguments
    // to every method.
    if (method == "GET")
        return client.get(path, std::move(token));
    if (method == "POST")
        return client.post(path, std::move(token), std::move(body));
    // PUT and DELETE take a plain string, so a missing token becomes an empty one. Rows about a
    // missing token therefore use only GET and POST.
    if (method == "PUT")
        return client.put(path, body.value_or(QJsonObject()), token.value_or(QString()));
    // Whatever is not GET, POST or PUT ends up here, so a misspelt method in a data row would be
    // sent as DELETE.
    return client.deleteRequest(path, token.value_or(QString()));
}

QJsonObject dataObject(const QString &name)
{
    return QJsonObject{{"data", QJsonObject{{"name", name}}}};
}

// Keeps the order and the spelling in which the request recorded its headers;
// sendsItsHeadersInOrder depends on both.
QStringList headerNames(const RecordedRequest &request)
{
    QStringList names;
    for (const auto &header : request.headers)
        names << QString::fromLatin1(header.first);
    return names;
}

} // namespace

// The ApiException a call ended with, compared field by field.
#define VERIFY_API_FAILURE(outcome, expectedMessage, expectedStatus, expectedNetwork)                            \
    do {                                                                                                         \
        QVERIFY2(!(outcome).value, "the call succeeded");                                                        \
        const std::optional<ApiException> failure__ = (outcome).template errorAs<ApiException>();                \
        QVERIFY2(failure__, "the call did not fail with an ApiException");                                       \
        QCOMPARE(failure__->message, QString(expectedMessage));                                                  \
        QCOMPARE(failure__->statusCode, std::optional<int>(expectedStatus));                                     \
        QCOMPARE(failure__->isNetworkError, bool(expectedNetwork));                                              \
    } while (false)

class TestApiClient : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so a flag set
    // to false in one row cannot stop the requests of the next.
    void init() { ConnectionAvailability::instance().reset(); }
    void cleanup() { ConnectionAvailability::instance().reset(); }

    void retriesGatewayAnswersOfAGetAfterTheTwoWaits()
    {
        ApiClient::Timing timing = quickTiming();
        // The two waits lie far apart, 30 and 600 ms, so the gaps seen by the server show which
        // wait was used first. The usual 10 and 20 ms would be too close to tell apart.
        timing.firstRetryWait = 30ms;
        timing.laterRetryWait = 600ms;
        Fixture f(timing);
        // Two gateway answers followed by a good one: the call may succeed only on its third
        // attempt, and nothing of the first two may show in the result.
        f.server.enqueue({ScriptedAnswer::json(503, QJsonObject{{"message", "Bakımda"}}),
                          ScriptedAnswer::json(503, QJsonObject{{"message", "Bakımda"}}),
                          ScriptedAnswer::json(200, dataObject("Salon"))});

        const QJsonObject answer = VELNORA_AWAIT(f.client.get(u"tables"_qs, u"tok"_qs));

        QCOMPARE(answer, dataObject("Salon"));
        const QList<RecordedRequest> &log = f.server.requests();
        QCOMPARE(log.size(), 3);
        for (const RecordedRequest &request : log) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.path, u"/velnora/v1/tables"_qs);
        }
        // The first wait, then the longer later one (coarse timers may fire up to 5 % early).
        const qint64 firstGap = log.at(1).receivedAtMs - log.at(0).receivedAtMs;
        const qint64 secondGap = log.at(2).receivedAtMs - log.at(1).receivedAtMs;
        // The limits are the waits less 5 %: 30 ms becomes 28.5, cut to 28 for whole milliseconds,
        // and 600 ms becomes 570.
        QVERIFY2(firstGap >= 28, qPrintable(QString::number(firstGap)));
        QVERIFY2(secondGap >= 570, qPrintable(QString::number(secondGap)));
        // The first gap has only a lower limit above, so this comparison is what catches the two
        // waits being swapped.
        QVERIFY2(firstGap < secondGap, qPrintable(QStringLiteral("%1 %2").arg(firstGap).arg(secondGap)));
    }

    void answersAndAttempts_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<ScriptedAnswer>("answer"); // given to every attempt
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status"); // -1: none
        QTest::addColumn<bool>("network");

        // Takes raw text rather than a QJsonObject, since several rows need bodies that are empty,
        // broken or not an object.
        const auto json = [](int status, const char *text) { return ScriptedAnswer::json(status, QByteArray(text)); };
        const auto html = [](int status) {
            return ScriptedAnswer::raw(status, "<html><body>Hata</body></html>", "text/html");
        };

        // 2xx answers that are not a JSON object: retried as reads, never as writes.
        QTest::newRow("GET empty 2xx") << QByteArray("GET") << json(200, "") << 3 << formatMessage << -1 << true;
        QTest::newRow("POST empty 2xx") << QByteArray("POST") << json(200, "") << 1 << formatMessage << -1 << true;
        // A body of nothing but white space counts as empty, even with a 204 status, and is
        // retried like other unusable answers.
        QTest::newRow("GET blank 2xx") << QByteArray("GET") << json(204, " \r\n ") << 3 << formatMessage << -1 << true;
        QTest::newRow("GET list 2xx") << QByteArray("GET") << json(200, "[1,2]") << 3 << formatMessage << -1 << true;
        QTest::newRow("POST list 2xx") << QByteArray("POST") << json(200, R"([{"id":1}])") << 1 << formatMessage << -1 << true;
        QTest::newRow("PUT number 2xx") << QByteArray("PUT") << json(200, "42") << 1 << formatMessage << -1 << true;
        QTest::newRow("GET html 2xx") << QByteArray("GET") << html(200) << 3 << formatMessage << -1 << true;
        // The byte 0xff occurs nowhere in valid UTF-8. The answer has to be refused, not passed on
        // with a replacement character in the name.
        QTest::newRow("GET invalid UTF-8") << QByteArray("GET") << json(200, "{\"name\":\"\xff\"}") << 3
                                           << formatMessage << -1 << true;
        // The object itself is complete; the 0xc3 after it opens a two-byte sequence that never
        // ends. The whole body has to be valid, not just the part up to the closing brace.
        QTest::newRow("GET cut UTF-8 sequence") << QByteArray("GET") << json(200, "{\"name\":\"a\"}\xc3") << 3
                                                << formatMessage << -1 << true;

        // Error answers: the server's message when it is a text, else the fixed ones.
        QTest::newRow("GET html 404") << QByteArray("GET") << html(404) << 1
                                      << u"Sunucu isteği tamamlayamadı (HTTP 404)."_qs << 404 << false;
        QTest::newRow("POST 422 message") << QByteArray("POST") << json(422, R"({"message":"Masa adı boş olamaz."})")
                                          << 1 << u"Masa adı boş olamaz."_qs << 422 << false;
        QTest::newRow("DELETE 403 message") << QByteArray("DELETE") << json(403, R"({"message":"Yetkiniz yok."})")
                                            << 1 << u"Yetkiniz yok."_qs << 403 << false;
        QTest::newRow("GET 400 no message") << QByteArray("GET") << json(400, R"({"success":false})") << 1
                                            << defaultMessage << 400 << false;
        // The body is valid JSON but its message is an object, so there is no text to show and the
        // default message takes its place. The 409 row does the same with a number.
        QTest::newRow("GET 401 message not a text") << QByteArray("GET") << json(401, R"({"message":{"tr":"x"}})")
                                                    << 1 << defaultMessage << 401 << false;
        QTest::newRow("POST 409 message number") << QByteArray("POST") << json(409, R"({"message":17})") << 1
                                                 << defaultMessage << 409 << false;
        // Only 502, 503 and 504 are retried in these rows. A plain 500 ends the GET after one
        // attempt.
        QTest::newRow("GET 500 not retried") << QByteArray("GET") << json(500, R"({"message":"Sunucu hatası"})")
                                             << 1 << u"Sunucu hatası"_qs << 500 << false;

        // Gateway answers: retried while a GET has attempts left, the last one reported.
        QTest::newRow("GET 503 three times") << QByteArray("GET") << json(503, R"({"message":"Bakımda"})") << 3
                                             << u"Bakımda"_qs << 503 << false;
        QTest::newRow("GET html 502 three times") << QByteArray("GET") << html(502) << 3
                                                  << u"Sunucu isteği tamamlayamadı (HTTP 502)."_qs << 502 << false;
        QTest::newRow("GET 504 without message") << QByteArray("GET") << json(504, "{}") << 3 << defaultMessage
                                                 << 504 << false;
        QTest::newRow("POST 503 once") << QByteArray("POST") << json(503, R"({"message":"Bakımda"})") << 1
                                       << u"Bakımda"_qs << 503 << false;
        QTest::newRow("PUT 502 once") << QByteArray("PUT") << html(502) << 1
                                      << u"Sunucu isteği tamamlayamadı (HTTP 502)."_qs << 502 << false;
        QTest::newRow("DELETE 504 once") << QByteArray("DELETE") << json(504, "{}") << 1 << defaultMessage << 504
                                         << false;
    }
    void answersAndAttempts()
    {
        QFETCH(QByteArray, method);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(int, attempts);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, network);
        Fixture f;
        // The fallback answers each attempt alike, so the number of recorded requests equals the
        // number of attempts. No earlier read has filled the cache, so a failure cannot be covered
        // by a stored answer.
        f.server.setFallback(answer);

        const auto outcome = awaitResult(call(f.client, method, u"tables/3"_qs, u"tok"_qs, QJsonObject{{"a", 1}}));

        // The table writes "no status" as -1 because its column is a plain int; the exception
        // holds an empty optional in that case.
        VERIFY_API_FAILURE(outcome, message, status < 0 ? std::nullopt : std::optional<int>(status), network);
        // The count is exact in both directions: one request too few means a lost retry, one too
        // many means a repeated write.
        QCOMPARE(f.server.requests().size(), attempts);
        for (const RecordedRequest &request : f.server.requests())
            QCOMPARE(request.method, method);
    }

    // A 201 counts as success just as 200 does, and the caller gets the whole object, with message
    // beside data, not only the content of data.
    void returnsTheObjectOfASuccessfulWrite()
    {
        Fixture f;
        f.server.enqueue(ScriptedAnswer::json(201, QJsonObject{{"data", QJsonObject{{"id", 9}}}, {"message", "Eklendi"}}));

        const QJsonObject answer = VELNORA_AWAIT(f.client.post(u"tables"_qs, u"tok"_qs, QJsonObject{{"name", "Bahçe 1"}}));

        QCOMPARE(answer, (QJsonObject{{"data", QJsonObject{{"id", 9}}}, {"message", "Eklendi"}}));
    }

    void keepsTheKeyOrderOfOrderedBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PUT") << QByteArray("PUT");
    }
    // An ordinary QJsonObject would sort the keys and send area before table_ids. This test holds
    // the two ordered calls to the order in which the body was filled.
    void keepsTheKeyOrderOfOrderedBodies()
    {
        QFETCH(QByteArray, method);
        Fixture f;
        f.server.setFallback(ScriptedAnswer::json(200, dataObject("Salon")));
        OrderedJson body = OrderedJson::object();
        // The list runs 7, 3 on purpose: sorting the ids anywhere on the way would show in the
        // body.
        body.insert(u"table_ids"_qs, OrderedJson::array().append(QJsonValue(7)).append(QJsonValue(3)));
        body.insert(u"area"_qs, QJsonValue(u"Bahçe"_qs));

        // The two calls take their arguments in different orders: postOrdered wants the token
        // before the body, putOrdered after it.
        const QJsonObject answer = VELNORA_AWAIT(method == "POST"
                                                     ? f.client.postOrdered(u"tables/reorder"_qs, u"tok"_qs, body)
                                                     : f.client.putOrdered(u"tables/reorder"_qs, body, u"tok"_qs));

        QCOMPARE(answer, dataObject("Salon"));
        QCOMPARE(f.server.requests().size(), 1);
        const RecordedRequest &request = f.server.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, u"/velnora/v1/tables/reorder"_qs);
        // Compared as bytes, because parsing the body back into a QJsonObject would lose the very
        // order under test.
        QCOMPARE(request.body, QByteArray(R"({"table_ids":[7,3],"area":"Bahçe"})"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
    }

    void endsTransportFailuresInTheirMessages_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<int>("minimumRequests");
        QTest::addColumn<QString>("message");

        // The answer comes after 3000 ms and the deadline below is 300 ms. Three attempts with
        // their waits take about 300 + 10 + 300 + 20 + 300 = 930 ms, so no late answer can arrive
        // in time for any of them.
        const ScriptedAnswer late = ScriptedAnswer::json(200, dataObject("geç")).delayedBy(3000ms);
        // Every piece comes well within the deadline, the whole answer does not.
        const ScriptedAnswer slow = ScriptedAnswer::json(200, QByteArray(R"({"data":"a slow, steady answer"})"))
                                        .trickled(12, 80ms);
        QTest::newRow("GET past the deadline") << QByteArray("GET") << late << 3 << timeoutMessage;
        QTest::newRow("POST past the deadline") << QByteArray("POST") << late << 1 << timeoutMessage;
        // The deadline covers the attempt as a whole, body included. A timer restarted by each
        // piece received would let this answer through.
        QTest::newRow("GET with a slow body") << QByteArray("GET") << slow << 3 << timeoutMessage;
        // A connection that was accepted and then dropped has its own message, different from the
        // one for a refused connection in reportsARefusedConnectionAsUnreachable.
        QTest::newRow("GET dropped") << QByteArray("GET") << ScriptedAnswer::dropConnection() << 3 << connectionMessage;
        QTest::newRow("PUT dropped") << QByteArray("PUT") << ScriptedAnswer::dropConnection() << 1 << connectionMessage;
    }
    void endsTransportFailuresInTheirMessages()
    {
        QFETCH(QByteArray, method);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(int, minimumRequests);
        QFETCH(QString, message);
        Fixture f(quickTiming(300ms));
        f.server.setFallback(answer);

        const auto outcome = awaitResult(call(f.client, method, u"orders"_qs, u"tok"_qs, QJsonObject{{"a", 1}}));

        VERIFY_API_FAILURE(outcome, message, std::nullopt, true);
        // A lower limit is enough to prove that a GET used its three attempts. That a timed-out
        // write goes out just once is held by neverRepeatsAWriteThatTimedOut.
        QVERIFY2(f.server.requests().size() >= minimumRequests, qPrintable(QString::number(f.server.requests().size())));
    }

    // The server has received the request although the client gave up waiting after 300 ms.
    // Sending it again could carry out the same action twice, so the log must hold one request.
    void neverRepeatsAWriteThatTimedOut()
    {
        Fixture f(quickTiming(300ms));
        f.server.setFallback(ScriptedAnswer::json(200, dataObject("geç")).delayedBy(3000ms));

        const auto outcome = awaitResult(f.client.post(u"orders/7/accept"_qs, u"tok"_qs));

        VERIFY_API_FAILURE(outcome, timeoutMessage, std::nullopt, true);
        QCOMPARE(f.server.requests().size(), 1);
    }

    // Whether a write that got no usable answer may have reached the server, which decides how
    // its later resend is guarded.
    void tellsWhetherAWriteMayHaveArrived_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("mayHaveArrived");
        QTest::newRow("past the deadline") << true << ScriptedAnswer::json(200, dataObject("geç")).delayedBy(3000ms)
                                           << true;
        QTest::newRow("dropped after it was written") << true << ScriptedAnswer::dropConnection() << true;
        // Even a 2xx answer counts as a failure when its body is empty, yet it proves that the
        // server was reached, so the flag has to be true.
        QTest::newRow("an empty 2xx answer") << true << ScriptedAnswer::raw(200, QByteArray(), "application/json")
                                             << true;
        // Nothing was listening, so the write cannot have arrived. The answer in this row only
        // fills the column; the test does not use it when listening is false.
        QTest::newRow("refused") << false << ScriptedAnswer::dropConnection() << false;
    }
    void tellsWhetherAWriteMayHaveArrived()
    {
        QFETCH(bool, listening);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, mayHaveArrived);
        Fixture f(quickTiming(300ms));
        // Declared in the outer scope because client may point into it: a client created inside
        // the else branch would be gone before the call is awaited.
        std::optional<ApiClient> refusedClient;
        ApiClient *client = &f.client;
        if (listening) {
            f.server.setFallback(answer);
        } else {
            // The refusal comes from a local port on which nothing listens, so the test needs no
            // outside network.
            const QUrl base(QStringLiteral("http://127.0.0.1:%1/velnora/v1").arg(ScriptedHttpResponder::closedPort()));
            // emplace returns a reference to the new client, which shares the fixture's network
            // manager and database. It is declared after the fixture and so is destroyed before
            // them.
            client = &refusedClient.emplace(base, f.network, f.database, quickTiming(300ms));
        }

        const auto outcome = awaitResult(client->post(u"tables/1/items"_qs, u"tok"_qs, QJsonObject{{"product_id", 1}}));

        const std::optional<ApiException> failure = outcome.template errorAs<ApiException>();
        QVERIFY(failure);
        QVERIFY(failure->isNetworkError);
        // The message and isNetworkError are not enough to tell these cases apart: isNetworkError
        // is true in every row, and only this field separates the refused write from the others.
        QCOMPARE(failure->mayHaveArrived, mayHaveArrived);
    }

    void reportsARefusedConnectionAsUnreachable_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
    }
    // Builds its parts by hand, in the fixture's order, because the fixture's client is bound to a
    // server that does answer.
    void reportsARefusedConnectionAsUnreachable()
    {
        QFETCH(QByteArray, method);
        TestEnvironment env;
        QNetworkAccessManager network;
        LocalDatabase database(env.root() + QStringLiteral("/velnora_offline.db"));
        const QUrl base(QStringLiteral("http://127.0.0.1:%1/velnora/v1").arg(ScriptedHttpResponder::closedPort()));
        // The deadline stays at 5 s, so a refusal has time to be reported as such and does not
        // turn into the timeout message.
        ApiClient client(base, network, database, quickTiming());

        const auto outcome = awaitResult(call(client, method, u"tables"_qs, u"tok"_qs));

        VERIFY_API_FAILURE(outcome, socketMessage, std::nullopt, true);
    }

    void followsTheInternetFlag_data()
    {
        QTest::addColumn<QByteArray>("method");
        // Three states are needed because an unset flag is not the same as false: unset lets a
        // request with a token through, false stops it.
        QTest::addColumn<int>("flag"); // -1 not set, 0 false, 1 true
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("sent");

        QTest::newRow("offline, GET with a token") << QByteArray("GET") << 0 << true << u"tok"_qs << false;
        QTest::newRow("offline, POST with a token") << QByteArray("POST") << 0 << true << u"tok"_qs << false;
        QTest::newRow("offline, DELETE with a token") << QByteArray("DELETE") << 0 << true << u"tok"_qs << false;
        // What counts is whether a token was given, not what is in it: an empty one is still
        // stopped while offline.
        QTest::newRow("offline, GET with an empty token") << QByteArray("GET") << 0 << true << QString() << false;
        // Calls without a token go out even when the flag is false, as a sign-in must.
        QTest::newRow("offline, POST without a token") << QByteArray("POST") << 0 << false << QString() << true;
        QTest::newRow("offline, GET without a token") << QByteArray("GET") << 0 << false << QString() << true;
        QTest::newRow("flag not set, GET with a token") << QByteArray("GET") << -1 << true << u"tok"_qs << true;
        QTest::newRow("online, PUT with a token") << QByteArray("PUT") << 1 << true << u"tok"_qs << true;
    }
    void followsTheInternetFlag()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, flag);
        QFETCH(bool, withToken);
        QFETCH(QString, token);
        QFETCH(bool, sent);
        Fixture f;
        f.server.setFallback(ScriptedAnswer::json(200, dataObject("Salon")));
        // With -1 the flag is left as init() reset it, which is the only way to test the unset
        // state.
        if (flag >= 0)
            ConnectionAvailability::instance().setInternetAvailable(flag == 1);

        const auto outcome = awaitResult(call(f.client, method, u"auth/login"_qs,
                                              withToken ? std::optional<QString>(token) : std::nullopt));

        // Counting the requests shows that an offline call is stopped before it reaches the
        // network, not sent and then reported as failed.
        QCOMPARE(f.server.requests().size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(*outcome.value, dataObject("Salon"));
        else
            VERIFY_API_FAILURE(outcome, offlineMessage, std::nullopt, true);
    }

    void sendsItsHeadersInOrder_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QString>("expectedQuery");

        // The query has to stay a query: the ? and & may not be escaped into the path when the
        // path is joined to the base address.
        QTest::newRow("GET with a token and a query") << u"/velnora/v1"_qs << QByteArray("GET") << true
                                                      << u"orders/events?after_id=12&bootstrap=false"_qs
                                                      << u"/velnora/v1/orders/events"_qs
                                                      << u"after_id=12&bootstrap=false"_qs;
        // The base ends in a slash here and not in the other rows, yet the joined path must have
        // exactly one slash at the seam.
        QTest::newRow("POST without a token, base ending in a slash") << u"/velnora/v1/"_qs << QByteArray("POST") << false
                                                                      << u"auth/login"_qs << u"/velnora/v1/auth/login"_qs
                                                                      << QString();
        QTest::newRow("PUT with a token") << u"/velnora/v1"_qs << QByteArray("PUT") << true << u"tables/4"_qs
                                          << u"/velnora/v1/tables/4"_qs << QString();
        QTest::newRow("DELETE with a token") << u"/velnora/v1"_qs << QByteArray("DELETE") << true << u"tables/4"_qs
                                             << u"/velnora/v1/tables/4"_qs << QString();
    }
    void sendsItsHeadersInOrder()
    {
        QFETCH(QString, basePath);
        QFETCH(QByteArray, method);
        QFETCH(bool, withToken);
        QFETCH(QString, path);
        QFETCH(QString, expectedPath);
        QFETCH(QString, expectedQuery);
        Fixture f(quickTiming(), basePath);
        f.server.setFallback(ScriptedAnswer::json(200, dataObject("Salon")));
        // Only POST and PUT get a body, matching call(), which would drop it for the other two.
        const bool withBody = method == "POST" || method == "PUT";
        // The Turkish letters in both values make the byte comparison below cover the UTF-8
        // encoding of the body too.
        const QJsonObject body{{"email", "şef@lokanta.com"}, {"password", "Çay123"}};

        VELNORA_AWAIT(call(f.client, method, path, withToken ? std::optional<QString>(u"abc.def"_qs) : std::nullopt,
                           withBody ? std::optional<QJsonObject>(body) : std::nullopt));

        QCOMPARE(f.server.requests().size(), 1);
        const RecordedRequest &request = f.server.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, expectedPath);
        QCOMPARE(request.query, expectedQuery);

        // The order matters as well as the presence: authorization comes last, and only when there
        // is a token.
        QStringList expected{u"accept"_qs, u"content-type"_qs, u"user-agent"_qs};
        if (withToken)
            expected << u"authorization"_qs;
        const QStringList names = headerNames(request);
        // Qt adds headers of its own, such as Host, so only the client's four are picked out. The
        // filter ignores case but keeps the recorded spelling.
        QStringList ours;
        for (const QString &name : names) {
            if (name.compare(u"accept"_qs, Qt::CaseInsensitive) == 0 || name.compare(u"content-type"_qs, Qt::CaseInsensitive) == 0
                || name.compare(u"user-agent"_qs, Qt::CaseInsensitive) == 0
                || name.compare(u"authorization"_qs, Qt::CaseInsensitive) == 0)
                ours << name;
        }
        // This comparison is case-sensitive, so the recorded names must be in small letters. On a
        // failure the full list of headers is printed, not just the four.
        QVERIFY2(ours == expected, qPrintable(names.join(u", ")));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        // The content type is expected on GET and DELETE too, although they carry no body.
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("user-agent"), QByteArray("VELNORA-Windows"));
        // Without a token the expected value is empty; the list of names above already shows that
        // the header is left out, not sent blank.
        QCOMPARE(request.header("authorization"), withToken ? QByteArray("Bearer abc.def") : QByteArray());

        if (withBody) {
            // The bytes are checked first and the parsed object second, so a difference in the
            // text is not hidden by parsing.
            QCOMPARE(request.body, QJsonDocument(body).toJson(QJsonDocument::Compact));
            QCOMPARE(request.json(), body);
        } else {
            QVERIFY(request.body.isEmpty());
        }
    }

    // Four successful reads may leave just one row: the second replaces the first, the third has
    // no active scope, and the fourth has the cache turned off.
    void storesReadAnswersUnderTheirPathInTheActiveScope()
    {
        Fixture f;
        f.server.enqueue({ScriptedAnswer::json(200, dataObject("önce")), ScriptedAnswer::json(200, dataObject("sonra")),
                          ScriptedAnswer::json(200, dataObject("kapsamsız")),
                          ScriptedAnswer::json(200, dataObject("kapalı"))});
        VELNORA_AWAIT(f.database.setActiveScope(5));
        VELNORA_AWAIT(f.client.get(u"tables?page=2"_qs, u"tok"_qs));
        // Same path and query as the read before, so the stored name changes from "önce" to
        // "sonra" and no second row appears.
        VELNORA_AWAIT(f.client.get(u"tables?page=2"_qs, u"tok"_qs));
        VELNORA_AWAIT(f.database.clearActiveScope());
        VELNORA_AWAIT(f.client.get(u"tables?page=3"_qs, u"tok"_qs));
        VELNORA_AWAIT(f.database.setActiveScope(5));
        // The last argument turns the cache off for this call. Scope 5 is active again, so only
        // that argument keeps the answer from being stored.
        VELNORA_AWAIT(f.client.get(u"tables?page=4"_qs, u"tok"_qs, false));

        const QList<DbRow> rows = VELNORA_AWAIT(
            f.database.query(u"SELECT scope, cache_key, payload FROM cache_entries ORDER BY cache_key"_qs, {}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"scope"_qs).toString(), u"5"_qs);
        // The key holds the query as well, so different pages of one path are stored side by side.
        QCOMPARE(rows.first().value(u"cache_key"_qs).toString(), u"GET:tables?page=2"_qs);
        QCOMPARE(QJsonDocument::fromJson(rows.first().value(u"payload"_qs).toString().toUtf8()).object(),
                 dataObject("sonra"));
    }

    void answersFailuresFromTheReadCache_data()
    {
        QTest::addColumn<QString>("failure"); // "dropped", "503", "500", "404", "offline"
        QTest::addColumn<QString>("requestPath");
        QTest::addColumn<qint64>("requestScope"); // 0: no active scope
        QTest::addColumn<bool>("allowCache");
        QTest::addColumn<QString>("cachedName"); // empty: the failure is passed on

        // Scope 5 holds "tables?page=1" (Salon) and "tables?page=2" (Bahçe); scope 6 holds nothing.
        QTest::newRow("dropped, cached") << u"dropped"_qs << u"tables?page=1"_qs << qint64(5) << true << u"Salon"_qs;
        QTest::newRow("dropped, other query") << u"dropped"_qs << u"tables?page=2"_qs << qint64(5) << true << u"Bahçe"_qs;
        // The cache is a last resort: the 503 is given to each attempt, and the stored answer is
        // returned once they are used up.
        QTest::newRow("gateway answers exhausted") << u"503"_qs << u"tables?page=1"_qs << qint64(5) << true << u"Salon"_qs;
        QTest::newRow("server error") << u"500"_qs << u"tables?page=2"_qs << qint64(5) << true << u"Bahçe"_qs;
        QTest::newRow("internet flag false") << u"offline"_qs << u"tables?page=1"_qs << qint64(5) << true << u"Salon"_qs;
        // A 404 is the server's own verdict on the request, so it reaches the caller even though a
        // stored answer for this path exists.
        QTest::newRow("client error passed on") << u"404"_qs << u"tables?page=1"_qs << qint64(5) << true << QString();
        // The key must match in full: "tables" does not find the entry stored for "tables?page=1".
        QTest::newRow("no entry for the path") << u"dropped"_qs << u"tables"_qs << qint64(5) << true << QString();
        QTest::newRow("no entry for the query") << u"503"_qs << u"tables?page=3"_qs << qint64(5) << true << QString();
        // Entries belong to the scope they were stored under, so data of scope 5 must not show up
        // while scope 6 is active.
        QTest::newRow("entry of another scope") << u"dropped"_qs << u"tables?page=1"_qs << qint64(6) << true << QString();
        QTest::newRow("no active scope") << u"500"_qs << u"tables?page=1"_qs << qint64(0) << true << QString();
        // Turning the cache off stops reading from it as well as writing to it, so the failure is
        // passed on although an entry exists.
        QTest::newRow("cache turned off") << u"dropped"_qs << u"tables?page=1"_qs << qint64(5) << false << QString();
    }
    void answersFailuresFromTheReadCache()
    {
        QFETCH(QString, failure);
        QFETCH(QString, requestPath);
        QFETCH(qint64, requestScope);
        QFETCH(bool, allowCache);
        QFETCH(QString, cachedName);
        Fixture f;
        // The cache is filled through ordinary successful reads under scope 5. Only then does the
        // scope change and the failure begin, so the order of these steps must be kept.
        VELNORA_AWAIT(f.database.setActiveScope(5));
        f.server.enqueue({ScriptedAnswer::json(200, dataObject("Salon")), ScriptedAnswer::json(200, dataObject("Bahçe"))});
        VELNORA_AWAIT(f.client.get(u"tables?page=1"_qs, u"tok"_qs));
        VELNORA_AWAIT(f.client.get(u"tables?page=2"_qs, u"tok"_qs));
        if (requestScope == 0)
            VELNORA_AWAIT(f.database.clearActiveScope());
        else
            VELNORA_AWAIT(f.database.setActiveScope(requestScope));

        // The expected failure is worked out for every row but compared only where cachedName is
        // empty.
        QString message;
        std::optional<int> status;
        bool network = true;
        if (failure == u"dropped") {
            f.server.setFallback(ScriptedAnswer::dropConnection());
            message = connectionMessage;
        } else if (failure == u"offline") {
            // Set only after the two filling reads: they carry a token, so with the flag already
            // false they would not have been sent.
            ConnectionAvailability::instance().setInternetAvailable(false);
            message = offlineMessage;
        } else {
            // The name of the failure is the status code itself: "503" gives 503, which serves
            // both for the scripted answer and for the expected status.
            const int code = failure.toInt();
            f.server.setFallback(ScriptedAnswer::json(code, QJsonObject{{"message", "Olmadı"}}));
            message = u"Olmadı"_qs;
            status = code;
            network = false;
        }

        const auto outcome = awaitResult(f.client.get(requestPath, u"tok"_qs, allowCache));

        if (cachedName.isEmpty())
            VERIFY_API_FAILURE(outcome, message, status, network);
        else
            QCOMPARE(*outcome.value, dataObject(cachedName));
    }

    // Failing to store an answer must not cost the caller the answer. An active scope is set
    // first, since without one nothing would be stored and the test would prove nothing.
    void returnsTheFreshAnswerWhenTheCacheCannotBeWritten()
    {
        Fixture f;
        VELNORA_AWAIT(f.database.setActiveScope(5));
        // The trigger makes SQLite abort every insert into cache_entries, which imitates a failed
        // write while the rest of the database keeps working.
        VELNORA_AWAIT(f.database.query(u"CREATE TRIGGER refuse_cache BEFORE INSERT ON cache_entries "
                                       u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_qs, {}));
        f.server.enqueue(ScriptedAnswer::json(200, dataObject("taze")));

        const auto outcome = awaitResult(f.client.get(u"tables"_qs, u"tok"_qs));

        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, dataObject("taze"));
        // An empty table confirms that the trigger did refuse the write; otherwise the test could
        // pass without meeting the failure.
        QCOMPARE(VELNORA_AWAIT(f.database.query(u"SELECT * FROM cache_entries"_qs, {})).size(), 0);
    }

    // A 503 sends the client to the cache, where the read now fails as well. The caller must see
    // the server's message and status, not the database error.
    void passesTheServerFailureOnWhenTheCacheCannotBeRead()
    {
        Fixture f;
        VELNORA_AWAIT(f.database.setActiveScope(5));
        // With the table gone, looking up a stored answer is an error and not just a miss.
        VELNORA_AWAIT(f.database.query(u"DROP TABLE cache_entries"_qs, {}));
        f.server.setFallback(ScriptedAnswer::json(503, QJsonObject{{"message", "Bakımda"}}));

        const auto outcome = awaitResult(f.client.get(u"tables"_qs, u"tok"_qs));

        VERIFY_API_FAILURE(outcome, u"Bakımda"_qs, 503, false);
    }

    void keepsTheTokenOffARedirectToAnotherHost()
    {
        Fixture f;
        // Plays the other server. It would answer 200, so a followed redirect would end in success
        // and be noticed at once.
        ScriptedHttpResponder elsewhere;
        elsewhere.setFallback(ScriptedAnswer::json(200, dataObject("başka")));
        f.server.setFallback(ScriptedAnswer::raw(302, {}, {}).withHeader("Location", elsewhere.url(u"/steal"_qs).toEncoded()));

        const auto outcome = awaitResult(f.client.get(u"tables"_qs, u"tok"_qs));

        // Not followed: the redirect itself is the answer, an error answer outside 2xx.
        VERIFY_API_FAILURE(outcome, u"Sunucu isteği tamamlayamadı (HTTP 302)."_qs, 302, false);
        QCOMPARE(f.server.requests().size(), 1);
        // No request at all reached the second server, so the token cannot have gone there in a
        // header.
        QVERIFY(elsewhere.requests().isEmpty());
    }
};

VELNORA_TEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
