#include "await_result.h"
#include "test_environment.h"

#include "core/network/api_client.h"
#include "core/network/api_connection_controller.h"
#include "core/network/api_exception.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "standin_controls.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace velnora;
using namespace velnora::test;
using standin::Reply;
using standin::StandinServer;

using Replies = QList<Reply>;
// Lets the reply list travel as a QVariant through addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Replies)

namespace {

// A public-host look-up stand-in: answers after a real suspension, never, or by throwing.
struct FakeInternet {
    // Both found and none answer normally, with true and false. The other two never give a usable
    // answer: one outlasts the look-up limit, the other ends in an exception.
    enum class Mode { found, none, never, throws };
    Mode mode = Mode::found;
    // Goes up when the look-up is asked, not when it answers, so one that times out or throws
    // still counts as 1.
    int calls = 0;

    // The returned callable keeps a pointer to this object, so the fake must outlive the
    // controller that holds it; the cases declare it first for that reason. The mode is read on
    // each call, so a change applies from the next look-up on.
    InternetProbe probe()
    {
        return [this]() {
            ++calls;
            return answer(mode);
        };
    }

    // Static, with the mode taken by value, so the coroutine frame holds its own copy. A look-up
    // left waiting after its time limit never reaches back into the fake.
    static QCoro::Task<bool> answer(Mode mode)
    {
        QTimer timer;
        timer.setSingleShot(true);
        // One hour against a look-up limit of 150 ms means the limit decides. The 5 ms of the
        // other modes is well inside it, yet still forces a pass through the event loop.
        timer.start(mode == Mode::never ? 3600 * 1000 : 5);
        co_await timer;
        // Thrown after the suspension, so the exception surfaces where the task is awaited rather
        // than from the call that created it.
        if (mode == Mode::throws)
            throw std::runtime_error("resolver failed");
        co_return mode == Mode::found;
    }
};

// The 10 s period is longer than the 5 s signal waits below, so a case that calls start() sees the
// immediate probe and no periodic one. The 60 ms pause and the 150 ms look-up limit are short
// enough to run through for real, yet long enough to show up in the measured latency.
ApiConnectionTiming shortTiming()
{
    ApiConnectionTiming timing;
    timing.period = std::chrono::milliseconds(10000);
    timing.attemptTimeout = std::chrono::milliseconds(5000);
    timing.retryPause = std::chrono::milliseconds(60);
    timing.lookupTimeout = std::chrono::milliseconds(150);
    return timing;
}

Reply healthBody(QByteArray body, int status = 200)
{
    return Reply::raw(status, std::move(body), "application/json");
}

// The header is added only when a value is given, so the default reply has no cf-ray at all
// instead of a blank one. The body text differs from the "HTTP nnn" messages the rows expect,
// which shows that the recorded error comes from the status code.
Reply statusReply(int status, QByteArray cfRay = {})
{
    Reply reply = Reply::error(status, QStringLiteral("Sunucu hatası (test)."));
    if (!cfRay.isEmpty())
        reply.headers.append({"cf-ray", cfRay});
    return reply;
}

// The body that counts as ready. The not-ready rows below each change a single field of it, so a
// failure points at the check for that field.
const QByteArray healthy = R"({"success":true,"data":{"service":"velnora-api","database":"ready"}})";

} // namespace

class TestApiConnectionController : public QObject {
    Q_OBJECT

private:
    // Built anew for each case and each data row, so queued replies, failure settings and the
    // request log do not carry over.
    std::unique_ptr<StandinServer> server;

    QUrl healthUri() const { return QUrl(server->baseUrl() + QStringLiteral("/health")); }

private slots:
    // Qt Test runs this before each test function and before each row of a data-driven one. The
    // flag is cleared first because the previous case's controller may have left a value in it.
    void init()
    {
        ConnectionAvailability::instance().reset();
        server = std::make_unique<StandinServer>();
        standin::registerSampleApi(*server);
        QVERIFY(server->start() != 0);
    }

    void cleanup()
    {
        server.reset();
        ConnectionAvailability::instance().reset();
    }

    // Constructing the controller must neither send a request nor publish a guess.
    void nothingIsKnownBeforeTheFirstProbe()
    {
        FakeInternet internet;
        ApiConnectionController monitor(healthUri(), internet.probe(), shortTiming());
        QCOMPARE(monitor.status(), ApiConnectionStatus::checking);
        QVERIFY(!monitor.lastProbe());
        // The flag is an optional, so this asks for "no value yet". A stored false would count as
        // a value and fail the check.
        QVERIFY(!ConnectionAvailability::instance().internetAvailable());
        QVERIFY(server->requests().isEmpty());
    }

    void probeOutcomes_data()
    {
        // Rows are filled strictly in this column order. A tail such as 200 << 1 << "" << 0
        // therefore reads: HTTP 200, one health request, no cf-ray, no look-up.
        QTest::addColumn<QString>("serverMode"); // answers, down, hang
        QTest::addColumn<Replies>("answers");
        QTest::addColumn<int>("internetMode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("internetFlag");
        QTest::addColumn<QString>("errorType");   // empty: none
        QTest::addColumn<QString>("errorMessage"); // empty: none; "*": any one-line text
        QTest::addColumn<int>("httpStatus");      // 0: none
        QTest::addColumn<int>("healthRequests");
        QTest::addColumn<QString>("cfRay");
        QTest::addColumn<int>("lookups");

        // Enums go through the table as plain ints, which Qt Test can store and print without
        // further registration.
        const int found = int(FakeInternet::Mode::found), none = int(FakeInternet::Mode::none),
                  never = int(FakeInternet::Mode::never), throws = int(FakeInternet::Mode::throws);
        const int connected = int(ApiConnectionStatus::connected),
                  unavailable = int(ApiConnectionStatus::apiUnavailable),
                  offline = int(ApiConnectionStatus::deviceOffline);
        const QString notReady = QStringLiteral("API veya veritabanı hazır değil.");
        const QString any = QStringLiteral("*");

        QTest::newRow("healthy") << "answers" << Replies{healthBody(healthy)} << found << connected << true << ""
                                 << "" << 200 << 1 << "" << 0;
        // Well-formed JSON with the wrong content is health_not_ready, while the later rows that
        // cannot be parsed give invalid_response. Either way a 200 is final and is not tried
        // again.
        QTest::newRow("database not ready")
            << "answers"
            << Replies{healthBody(R"({"success":true,"data":{"service":"velnora-api","database":"starting"}})")}
            << found << unavailable << true << "health_not_ready" << notReady << 200 << 1 << "" << 0;
        // The string "true" must not pass for the boolean true.
        QTest::newRow("success as text")
            << "answers"
            << Replies{healthBody(R"({"success":"true","data":{"service":"velnora-api","database":"ready"}})")}
            << found << unavailable << true << "health_not_ready" << notReady << 200 << 1 << "" << 0;
        // The service name is compared with regard to case.
        QTest::newRow("another service")
            << "answers"
            << Replies{healthBody(R"({"success":true,"data":{"service":"Velnora-API","database":"ready"}})")}
            << found << unavailable << true << "health_not_ready" << notReady << 200 << 1 << "" << 0;
        // A bare value is valid JSON but not an object, so it ends as not ready and not as a parse
        // failure.
        QTest::newRow("bare JSON value") << "answers" << Replies{healthBody("true")} << found << unavailable << true
                                         << "health_not_ready" << notReady << 200 << 1 << "" << 0;
        QTest::newRow("empty body") << "answers" << Replies{healthBody("")} << found << unavailable << true
                                    << "invalid_response" << any << 200 << 1 << "" << 0;
        // The byte 0xff cannot occur in UTF-8. The escape ends at the brace, since that is not a
        // hex digit.
        QTest::newRow("not UTF-8") << "answers" << Replies{healthBody("{\"success\":\xff}")} << found << unavailable
                                   << true << "invalid_response" << any << 200 << 1 << "" << 0;
        QTest::newRow("not JSON") << "answers" << Replies{healthBody("<html>ok</html>")} << found << unavailable
                                  << true << "invalid_response" << any << 200 << 1 << "" << 0;
        // The healthy reply queued second is bait: a second attempt would pick it up and turn the
        // result into connected with two requests.
        QTest::newRow("404, no second attempt") << "answers" << Replies{statusReply(404), healthBody(healthy)}
                                                << found << unavailable << true << "http_status" << "HTTP 404" << 404
                                                << 1 << "" << 0;
        // Any answer with an HTTP status is an answer, whatever the client makes of it; the
        // look-up that would say "no internet" is never asked.
        for (const int code : {400, 407, 418, 102, 300, 302, 304}) {
            QTest::addRow("%d answers, no look-up", code)
                << "answers" << Replies{statusReply(code), healthBody(healthy)} << none << unavailable << true
                << "http_status" << QStringLiteral("HTTP %1").arg(code) << code << 1 << "" << 0;
        }
        // The record describes the last attempt alone: after a good second answer no trace of the
        // 503 remains, neither as status nor as error.
        QTest::newRow("503 then healthy") << "answers" << Replies{statusReply(503), healthBody(healthy)} << found
                                          << connected << true << "" << "" << 200 << 2 << "" << 0;
        // Two attempts are the limit. The third, healthy reply stays in the queue.
        QTest::newRow("503 twice, no third attempt")
            << "answers" << Replies{statusReply(503), statusReply(503), healthBody(healthy)} << found << unavailable
            << true << "http_status" << "HTTP 503" << 503 << 2 << "" << 0;
        // Only the second reply carries the header, so finding it in the record shows that the
        // later answer is the one kept. It appears twice, as its own field and appended to the
        // message.
        QTest::newRow("502 twice, cf-ray on the second")
            << "answers" << Replies{statusReply(502), statusReply(502, "8f1e2d3c4b5a6978-IST")} << found
            << unavailable << true << "http_status" << "HTTP 502; CF-Ray: 8f1e2d3c4b5a6978-IST" << 502 << 2
            << "8f1e2d3c4b5a6978-IST" << 0;
        // A 408 earns a second attempt, a 404 does not; the record then holds 404.
        QTest::newRow("408 then 404") << "answers" << Replies{statusReply(408), statusReply(404)} << found
                                      << unavailable << true << "http_status" << "HTTP 404" << 404 << 2 << "" << 0;
        QTest::newRow("429 then healthy") << "answers" << Replies{statusReply(429), healthBody(healthy)} << found
                                          << connected << true << "" << "" << 200 << 2 << "" << 0;
        QTest::newRow("503 then not JSON") << "answers" << Replies{statusReply(503), healthBody("oops")} << found
                                           << unavailable << true << "invalid_response" << any << 200 << 2 << ""
                                           << 0;
        // With the server down nothing reaches its log, so the request count is 0 and says nothing
        // about how many connection attempts were made. The single look-up then decides between
        // apiUnavailable and deviceOffline.
        QTest::newRow("server down, internet found") << "down" << Replies{} << found << unavailable << true
                                                     << "socket" << any << 0 << 0 << "" << 1;
        QTest::newRow("server down, no internet") << "down" << Replies{} << none << offline << false << "socket"
                                                  << any << 0 << 0 << "" << 1;
        // A look-up that gives no answer within its limit is treated like "no internet", as is the
        // one that throws in the next row.
        QTest::newRow("server down, look-up over its limit") << "down" << Replies{} << never << offline << false
                                                             << "socket" << any << 0 << 0 << "" << 1;
        QTest::newRow("server down, look-up fails") << "down" << Replies{} << throws << offline << false
                                                    << "socket" << any << 0 << 0 << "" << 1;
        // Both attempts reach the silent server, and the look-up is asked once, after the second.
        // With the limits set in probeOutcomes() that takes about 300 + 60 + 300 = 660 ms before
        // the look-up starts.
        QTest::newRow("no answer in time, internet found") << "hang" << Replies{} << found << unavailable << true
                                                           << "timeout" << any << 0 << 2 << "" << 1;
        QTest::newRow("no answer in time, no internet") << "hang" << Replies{} << none << offline << false
                                                        << "timeout" << any << 0 << 2 << "" << 1;
    }

    void probeOutcomes()
    {
        QFETCH(QString, serverMode);
        QFETCH(Replies, answers);
        QFETCH(int, internetMode);
        QFETCH(int, status);
        QFETCH(bool, internetFlag);
        QFETCH(QString, errorType);
        QFETCH(QString, errorMessage);
        QFETCH(int, httpStatus);
        QFETCH(int, healthRequests);
        QFETCH(QString, cfRay);
        QFETCH(int, lookups);

        standin::StandinHealth &health = standin::standinHealth(*server);
        for (const Reply &reply : answers)
            health.queueReply(reply);
        // Taken while the server is still up, before the branch below may take it down.
        const QUrl uri = healthUri();
        if (serverMode == u"down")
            health.setDown();
        else if (serverMode == u"hang")
            server->hang(QStringLiteral("health"));

        FakeInternet internet;
        internet.mode = FakeInternet::Mode(internetMode);
        ApiConnectionTiming timing = shortTiming();
        // A slow machine must not turn an answer into a time-out; only the silent server is cut short.
        timing.attemptTimeout = std::chrono::milliseconds(serverMode == u"hang" ? 300 : 5000);
        ApiConnectionController monitor(uri, internet.probe(), timing);
        // Attached before the probe starts, so a notification sent between the two attempts would
        // be counted as well.
        QSignalSpy notified(&monitor, &ChangeNotifier::changed);
        const QDateTime before = QDateTime::currentDateTimeUtc();

        VELNORA_AWAIT(monitor.checkNow());

        // One probe gives one notification, even when it took two attempts and a look-up.
        QCOMPARE(notified.count(), 1);
        QCOMPARE(int(monitor.status()), status);
        // QVERIFY leaves the function on failure, so the dereference below is not reached with an
        // empty optional.
        QVERIFY(monitor.lastProbe());
        const ApiConnectionProbe &probe = *monitor.lastProbe();
        QCOMPARE(int(probe.status), status);
        QCOMPARE(probe.internetAvailable, internetFlag);
        // Compared as an optional, so an unset flag fails even in the rows that expect false.
        QCOMPARE(ConnectionAvailability::instance().internetAvailable(), std::optional<bool>(internetFlag));
        QCOMPARE(probe.errorType.value_or(QString()), errorType);
        // value_or above makes a missing type look like an empty one; this line tells the two
        // apart and demands that no type is set on success.
        QCOMPARE(probe.errorType.has_value(), !errorType.isEmpty());
        if (errorMessage == u"*") {
            QVERIFY(probe.errorMessage && !probe.errorMessage->isEmpty());
            QVERIFY(!probe.errorMessage->contains(u'\n'));
        } else {
            QCOMPARE(probe.errorMessage.value_or(QString()), errorMessage);
            QCOMPARE(probe.errorMessage.has_value(), !errorMessage.isEmpty());
        }
        QCOMPARE(probe.httpStatus.value_or(0), httpStatus);
        QCOMPARE(probe.cfRay.value_or(QString()), cfRay);
        QCOMPARE(int(server->requestsTo(QStringLiteral("health")).size()), healthRequests);
        QCOMPARE(internet.calls, lookups);
        QCOMPARE(probe.checkedAt.timeSpec(), Qt::UTC);
        // One millisecond of slack for the comparison of the two clock readings.
        QVERIFY(probe.checkedAt >= before.addMSecs(-1));
        // The pause before the second attempt and the look-up limit are part of the latency
        // (coarse timers may fire a few per cent early).
        if (healthRequests == 2)
            QVERIFY(probe.latencyMs >= timing.retryPause.count() * 9 / 10);
        // With 60 and 150 ms the two lower bounds come to 54 and 135 ms.
        if (internetMode == int(FakeInternet::Mode::never))
            QVERIFY(probe.latencyMs >= timing.lookupTimeout.count() * 9 / 10);
    }

    void healthRequestCarriesTheAgentAndNoToken()
    {
        FakeInternet internet;
        ApiConnectionController monitor(healthUri(), internet.probe(), shortTiming());
        VELNORA_AWAIT(monitor.checkNow());
        const auto requests = server->requestsTo(QStringLiteral("health"));
        QCOMPARE(requests.size(), 1);
        const standin::LoggedRequest &request = requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        // HTTP header names ignore case, so the comparison does too. A missing header comes back
        // as an empty array, which is what the authorization check below relies on.
        auto header = [&](const QByteArray &name) {
            for (const auto &[key, value] : request.headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return QByteArray();
        };
        QCOMPARE(header("user-agent"), QByteArray("VELNORA-Windows"));
        QCOMPARE(header("accept"), QByteArray("application/json"));
        QVERIFY(header("authorization").isEmpty());
    }

    void errorTextIsOneLineOfAtMost500Characters()
    {
        QString text;
        // Each piece has 13 characters, 780 in all. With whitespace runs reduced to one space a
        // piece takes 9, which leaves 539 after trimming, still over the limit.
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("satır\t%1 \r\n  ").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(text.size() >= 600);
        const QString safe = ApiConnectionController::safeError(text);
        // Exactly 500 is reached only if whitespace is collapsed before the cut. Cutting the raw
        // text first would keep about 38 pieces and shrink to some 350 characters.
        QCOMPARE(safe.size(), 500);
        QVERIFY(!safe.contains(u'\n') && !safe.contains(u'\t') && !safe.contains(u"  "));
        QVERIFY(safe.startsWith(QStringLiteral("satır 00 satır 01")));
        QCOMPARE(ApiConnectionController::safeError(QStringLiteral("  a \n\n b  ")), QStringLiteral("a b"));
    }

    void aSecondCallDuringAProbeReturnsAtOnce()
    {
        FakeInternet internet;
        standin::standinHealth(*server).setSlow(150);
        ApiConnectionController monitor(healthUri(), internet.probe(), shortTiming());
        QSignalSpy notified(&monitor, &ChangeNotifier::changed);
        // A QCoro task starts running when it is called, so the first probe is already under way
        // before the second call is made.
        auto first = monitor.checkNow();
        auto second = monitor.checkNow();
        // The second call neither queues another probe nor waits for the running one, so its
        // completion does not mean that a fresh result is there.
        QVERIFY(second.isReady());
        QVERIFY(!first.isReady());
        QVERIFY(monitor.isProbing());
        // Tasks can only be moved, hence std::move.
        VELNORA_AWAIT(std::move(first));
        QVERIFY(!monitor.isProbing());
        QCOMPARE(notified.count(), 1);
        QCOMPARE(server->requestsTo(QStringLiteral("health")).size(), 1);
    }

    void ticksDuringAProbeAreDropped()
    {
        FakeInternet internet;
        // The slowed reply keeps the first probe running across many 10 ms ticks.
        standin::standinHealth(*server).setSlow(250);
        ApiConnectionTiming timing = shortTiming();
        timing.period = std::chrono::milliseconds(10);
        ApiConnectionController monitor(healthUri(), internet.probe(), timing);
        int requestsAtFirstRecord = -1;
        // Connected before the spy, and Qt calls slots in connection order, so the count is taken
        // and the timer stopped before the spy's wait returns. The -1 marks that no result has
        // been seen, so only the first one is recorded.
        connect(&monitor, &ChangeNotifier::changed, this, [&] {
            if (requestsAtFirstRecord < 0) {
                requestsAtFirstRecord = int(server->requestsTo(QStringLiteral("health")).size());
                monitor.stop(); // a queued tick would still run after this
            }
        });
        QSignalSpy notified(&monitor, &ChangeNotifier::changed);
        monitor.start();
        QVERIFY(monitor.isStarted());
        QVERIFY(notified.wait(5000));
        // Read at the moment of the first result: no tick had sent a request of its own by then.
        QCOMPARE(requestsAtFirstRecord, 1);
        QVERIFY(!monitor.isStarted());
        QTest::qWait(400); // about forty ticks came during the probe; none may run now
        QCOMPARE(notified.count(), 1);
        QCOMPARE(server->requestsTo(QStringLiteral("health")).size(), 1);
        QCOMPARE(monitor.status(), ApiConnectionStatus::connected);
    }

    void startStopAndDispose()
    {
        FakeInternet internet;
        ApiConnectionTiming timing = shortTiming();
        ApiConnectionController monitor(healthUri(), internet.probe(), timing);
        QSignalSpy notified(&monitor, &ChangeNotifier::changed);

        monitor.start();
        monitor.start(); // one timer, one probe
        QVERIFY(notified.wait(5000));
        // The timer is a direct child of the controller, so a second start() that made another one
        // would show here.
        QCOMPARE(monitor.findChildren<QTimer *>(Qt::FindDirectChildrenOnly).size(), 1);
        QCOMPARE(server->requestsTo(QStringLiteral("health")).size(), 1);

        monitor.stop();
        QVERIFY(!monitor.isStarted());
        monitor.start(); // works again after stop: a probe at once
        QVERIFY(notified.wait(5000));
        // The period is 10 s, so this second request comes from the restart and not from a tick.
        QCOMPARE(server->requestsTo(QStringLiteral("health")).size(), 2);
        // Confirms the flag holds a value, so that its absence after dispose() can be put down to
        // dispose().
        QCOMPARE(ConnectionAvailability::instance().internetAvailable(), std::optional<bool>(true));

        // Unlike stop(), this is final: a later start() has no effect, and checkNow() completes
        // without sending anything. The shared flag goes back to unset, not to false.
        monitor.dispose();
        QVERIFY(!monitor.isStarted());
        QVERIFY(!ConnectionAvailability::instance().internetAvailable());
        monitor.start();
        QVERIFY(!monitor.isStarted());
        VELNORA_AWAIT(monitor.checkNow());
        QCOMPARE(server->requestsTo(QStringLiteral("health")).size(), 2);
    }

    void disposeDuringAProbeDropsIt()
    {
        FakeInternet internet;
        ApiConnectionController monitor(healthUri(), internet.probe(), shortTiming());
        // A completed probe first gives the controller a known state, against which any trace of
        // the dropped one would show.
        VELNORA_AWAIT(monitor.checkNow()); // connected, flag true
        const QDateTime recordedAt = monitor.lastProbe()->checkedAt;
        QSignalSpy notified(&monitor, &ChangeNotifier::changed);
        standin::standinHealth(*server).setFailing(503);
        server->hang(QStringLiteral("health"));

        auto probe = monitor.checkNow();
        // Makes sure the probe is really waiting on the server when dispose() is called.
        QVERIFY(!probe.isReady());
        monitor.dispose();
        // awaitResult hands back an exception as part of the outcome, so the case can check that
        // the dropped probe ends without one.
        const auto outcome = awaitResult(std::move(probe));
        QVERIFY(!outcome.error);

        QCOMPARE(notified.count(), 0);
        // Status and last probe keep their old values after dispose(), while the shared flag is
        // cleared. A late write by the dropped probe would alter the time stamp or set the flag
        // again.
        QCOMPARE(monitor.status(), ApiConnectionStatus::connected);
        QCOMPARE(monitor.lastProbe()->checkedAt, recordedAt);
        QVERIFY(!ConnectionAvailability::instance().internetAvailable());
    }

    void restCallsWithATokenFailAtOnceWhileOffline()
    {
        // Declared before the database whose file lies under its root, so it is destroyed after
        // it.
        TestEnvironment environment;
        LocalDatabase database(QDir(environment.root()).filePath(QStringLiteral("offline.db")));
        VELNORA_AWAIT(database.initialize());
        VELNORA_AWAIT(database.setActiveScope(7));
        QNetworkAccessManager network;
        ApiClient client(QUrl(server->baseUrl()), network, database);

        FakeInternet internet;
        internet.mode = FakeInternet::Mode::none;
        standin::StandinHealth &health = standin::standinHealth(*server);
        ApiConnectionController monitor(healthUri(), internet.probe(), shortTiming());
        health.setDown();
        // The refused connection leads to the look-up, which says no, and that puts false into the
        // shared flag. The client below is not linked to the controller; the flag is what connects
        // them.
        VELNORA_AWAIT(monitor.checkNow());
        QCOMPARE(monitor.status(), ApiConnectionStatus::deviceOffline);
        QCOMPARE(ConnectionAvailability::instance().internetAvailable(), std::optional<bool>(false));
        health.setUp(); // the server could answer: nothing may reach it
        // Clears the log so that the later emptiness check covers the client calls alone.
        server->clearLog();

        const QString offline = QStringLiteral("Sunucu bağlantısı yok. Yerel veriler kullanılacak.");
        const QString token = QStringLiteral("jeton-123");
        // Outcomes are collected first and checked in one loop, so all the request kinds must fail
        // with the same error.
        std::vector<Outcome<QJsonObject>> outcomes;
        outcomes.push_back(awaitResult(client.get(QStringLiteral("diagnostics/connectivity?limit=200"), token)));
        outcomes.push_back(awaitResult(client.get(QStringLiteral("tables"), token, false)));
        outcomes.push_back(awaitResult(client.post(QStringLiteral("diagnostics/connectivity"), token, QJsonObject{})));
        outcomes.push_back(awaitResult(client.put(QStringLiteral("tables/3"), QJsonObject{}, token)));
        outcomes.push_back(awaitResult(client.deleteRequest(QStringLiteral("tables/3"), token)));
        outcomes.push_back(awaitResult(client.get(QStringLiteral("tables"), QString())));
        for (const auto &outcome : outcomes) {
            const std::optional<ApiException> error = outcome.errorAs<ApiException>();
            QVERIFY(error);
            QCOMPARE(error->message, offline);
            QVERIFY(error->isNetworkError);
            // No status code, because no HTTP answer was involved.
            QVERIFY(!error->statusCode);
        }
        QVERIFY(server->requests().isEmpty());

        // A call without a token is still sent.
        const auto health200 = awaitResult(client.get(QStringLiteral("health")));
        QVERIFY(!health200.error);
        QCOMPARE(server->requests().size(), 1);

        // The next good probe lifts the block.
        VELNORA_AWAIT(monitor.checkNow());
        // The fake look-up still says "none"; the healthy answer settles it without asking, and
        // the flag turns true again.
        QCOMPARE(monitor.status(), ApiConnectionStatus::connected);
        const auto online = awaitResult(client.get(QStringLiteral("diagnostics/connectivity?limit=200"), token));
        QVERIFY(!online.error);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc code has to be included here,
// after the definition.
VELNORA_TEST_MAIN(TestApiConnectionController)
#include "tst_api_connection_controller.moc"
