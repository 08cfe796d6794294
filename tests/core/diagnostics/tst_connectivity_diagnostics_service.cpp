/*
 * Runs connection probes through the incident service and its uploads against a local HTTP server.
 * A probe sets the monitor's status; the service opens, updates or closes an incident, saves it
 * through the store and posts finished ones. Tests compare the saved file, the service's entries
 * and the requests the server logged. init() builds server, database and client anew for each
 * test, while monitor and service are locals of the test and gone before cleanup() runs. Work goes
 * on in the event loop, so results are read after probe() or an awaited call.
 */
#include "await_result.h"
#include "test_environment.h"

#include "core/diagnostics/connectivity_diagnostics_api_service.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/diagnostics/connectivity_diagnostics_store.h"
#include "core/network/api_client.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "standin_controls.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace velnora;
using namespace velnora::test;
using standin::StandinServer;

namespace {

// Answers through a 1 ms timer, so the monitor really suspends during its internet lookup and goes
// on from the event loop.
QCoro::Task<bool> internetAnswer(bool found)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return found;
}

// Ends without suspending, so the service has its token at once. The argument is taken by value
// and kept in the coroutine, independent of later changes to the fixture's token.
QCoro::Task<std::optional<QString>> tokenAnswer(std::optional<QString> token)
{
    co_return token;
}

// Takes the keys from the raw text because QJsonObject sorts its keys and would hide the order in
// which they were sent. The text {"events":[{"incident_id": gives events, incident_id. The pattern
// expects the colon right after the closing quote, as in compact JSON.
QStringList keysInOrder(const QByteArray &text)
{
    QStringList keys;
    static const QRegularExpression key(QStringLiteral("\"([a-z_]+)\":"));
    auto it = key.globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

// Builds a finished incident entirely from its index, so the same index gives the same incident
// again. Index 5 gives the id incident-0005-0000000000aa, a start at 08:05 UTC and an end 30
// seconds later.
ConnectivityIncident closedIncident(int index, bool synced = false)
{
    ConnectivityIncident incident;
    incident.incidentId = QStringLiteral("incident-%1-0000000000aa").arg(index, 4, 10, QLatin1Char('0'));
    incident.deviceId = QStringLiteral("device-1-bbbbbbbbbbbb");
    incident.appVersion = QStringLiteral("1.0.0+1");
    incident.platform = QStringLiteral("windows");
    incident.osVersion = QStringLiteral("Debian 12");
    // Newer incidents have higher indexes; lists hold them newest first.
    incident.startedAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(index * 60);
    incident.endedAt = incident.startedAt.addSecs(30);
    incident.initialStatus = QStringLiteral("api_unavailable");
    incident.latestStatus = QStringLiteral("connected");
    incident.firstHttpStatus = 503;
    incident.lastHttpStatus = 200;
    incident.errorType = QStringLiteral("http_status");
    incident.errorMessage = QStringLiteral("HTTP 503");
    incident.internetAvailable = true;
    incident.synced = synced;
    return incident;
}

// Gives the ids in the order they were sent. A body that is not the expected JSON yields an empty
// list, so the comparison fails rather than the parsing.
QStringList idsOfPost(const QByteArray &body)
{
    QStringList ids;
    for (const QJsonValue &event : QJsonDocument::fromJson(body).object().value(QStringLiteral("events")).toArray())
        ids << event.toObject().value(QStringLiteral("incident_id")).toString();
    return ids;
}

QStringList ids(const QList<ConnectivityIncident> &incidents)
{
    QStringList result;
    for (const ConnectivityIncident &incident : incidents)
        result << incident.incidentId;
    return result;
}

} // namespace

class TestConnectivityDiagnosticsService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<ApiClient> client;
    // Read anew at each lookup through the captured fixture, so a test can change it between two
    // probes of the same monitor.
    bool internetFound = true;
    // Asked for through a lambda as well: a test signs out or in by changing this, without
    // building a new service.
    std::optional<QString> token = QStringLiteral("jeton-abc");

    standin::StandinHealth &health() { return standin::standinHealth(*server); }
    standin::StandinConnectivityLog &serverLog() { return standin::standinConnectivityLog(*server); }

    // The short pause and lookup limit keep outage tests quick, while five seconds per attempt
    // keep a slow machine from being taken for an outage.
    std::unique_ptr<ApiConnectionController> newMonitor()
    {
        ApiConnectionTiming timing;
        timing.attemptTimeout = std::chrono::milliseconds(5000);
        timing.retryPause = std::chrono::milliseconds(20);
        timing.lookupTimeout = std::chrono::milliseconds(200);
        return std::make_unique<ApiConnectionController>(
            QUrl(server->baseUrl() + QStringLiteral("/health")), [this] { return internetAnswer(internetFound); },
            timing);
    }

    // Reports version 1.0.0+7, unlike the 1.0.0+1 of closedIncident(), so incidents opened by the
    // service can be told from seeded ones.
    std::unique_ptr<ConnectivityDiagnosticsService> newService()
    {
        return std::make_unique<ConnectivityDiagnosticsService>(
            std::make_unique<ConnectivityDiagnosticsApiService>(*client), [this] { return tokenAnswer(token); },
            ConnectivityDiagnosticsStore{}, [] { return QStringLiteral("1.0.0+7"); });
    }

    // Uploads and list requests share one path, so the method decides which are counted. The
    // bodies keep the order in which the server logged them.
    QList<QByteArray> posts() const
    {
        QList<QByteArray> bodies;
        for (const standin::LoggedRequest &request : server->requestsTo(QStringLiteral("diagnostics/connectivity"))) {
            if (request.method == "POST")
                bodies << request.body;
        }
        return bodies;
    }

    // Reads through a store of its own, so it shows what was really saved and not what the service
    // holds in memory.
    ConnectivityDiagnosticsState fileState() { return VELNORA_AWAIT(ConnectivityDiagnosticsStore().load()); }

    // To be called before start(), which is when the service loads the file.
    void seedFile(const ConnectivityDiagnosticsState &state)
    {
        VELNORA_AWAIT(ConnectivityDiagnosticsStore().save(state));
    }

    // One probe of the monitor and every step it caused.
    void probe(ApiConnectionController &monitor, ConnectivityDiagnosticsService &service)
    {
        VELNORA_AWAIT(monitor.checkNow());
        // Saving and uploading may still be under way when checkNow() has ended; without this wait
        // the checks would race with them.
        VELNORA_AWAIT(service.whenIdle());
    }

private slots:
    void init()
    {
        // This object is shared by the whole process, so an outage left by one test would reach
        // the next; it is reset before and after each.
        ConnectionAvailability::instance().reset();
        // Comes first because the database file is placed under its root.
        environment = std::make_unique<TestEnvironment>();
        server = std::make_unique<StandinServer>();
        standin::registerSampleApi(*server);
        // Has to succeed before the client is built, since the client takes its address from
        // baseUrl(). A result of 0 means that the server did not start.
        QVERIFY(server->start() != 0);
        database = std::make_unique<LocalDatabase>(QDir(environment->root()).filePath(QStringLiteral("offline.db")));
        VELNORA_AWAIT(database->initialize());
        network = std::make_unique<QNetworkAccessManager>();
        ApiClient::Timing timing;
        timing.attemptDeadline = std::chrono::milliseconds(5000);
        // Short waits, because a request answered with an error may be tried several times.
        timing.firstRetryWait = std::chrono::milliseconds(10);
        timing.laterRetryWait = std::chrono::milliseconds(10);
        client = std::make_unique<ApiClient>(QUrl(server->baseUrl()), *network, *database, timing);
        internetFound = true;
        token = QStringLiteral("jeton-abc");
    }

    void cleanup()
    {
        // Runs in the reverse order of init(): the client was given the network and the database,
        // and the database file lies in the environment's folder, so each user goes before what it
        // uses.
        client.reset();
        network.reset();
        database.reset();
        server.reset();
        environment.reset();
        ConnectionAvailability::instance().reset();
    }

    // Takes one incident through three probes: a 503 opens it, a dead server without internet
    // updates it, and the recovery closes and uploads it.
    void anOutageBecomesOneUploadedIncident()
    {
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        QVERIFY(service->isAttached());
        QVERIFY(service->entries().isEmpty());
        QCOMPARE(service->versionText(), QStringLiteral("1.0.0+7"));
        QSignalSpy published(service.get(), &ChangeNotifier::changed);

        health().setFailing(503);
        probe(*monitor, *service);
        QCOMPARE(monitor->status(), ApiConnectionStatus::apiUnavailable);
        ConnectivityDiagnosticsState state = fileState();
        QVERIFY(state.active);
        const ConnectivityIncident opened = *state.active;
        QCOMPARE(opened.initialStatus, QStringLiteral("api_unavailable"));
        QCOMPARE(opened.firstHttpStatus, std::optional<int>(503));
        // The start is the time of the probe that found the outage, not the later moment at which
        // the service handled it.
        QCOMPARE(opened.startedAt, monitor->lastProbe()->checkedAt);
        QCOMPARE(opened.appVersion, QStringLiteral("1.0.0+7"));
        QCOMPARE(opened.platform, QStringLiteral("windows"));
        QCOMPARE(opened.deviceId, state.deviceId);
        QCOMPARE(ids(service->entries()), QStringList{opened.incidentId});
        // The spy was attached after start(), so this is the one notification of the probe.
        QCOMPARE(published.count(), 1);

        health().setDown();
        internetFound = false;
        probe(*monitor, *service);
        QCOMPARE(monitor->status(), ApiConnectionStatus::deviceOffline);
        state = fileState();
        QVERIFY(state.active);
        // A different kind of failure continues the open incident instead of starting a second
        // one.
        QCOMPARE(state.active->incidentId, opened.incidentId);
        QCOMPARE(state.active->latestStatus, QStringLiteral("device_offline"));
        // No HTTP answer came this time, so the last known status stays while the error type
        // changes to socket.
        QCOMPARE(state.active->lastHttpStatus, std::optional<int>(503));
        QCOMPARE(state.active->errorType, std::optional<QString>(QStringLiteral("socket")));
        QCOMPARE(state.active->internetAvailable, std::optional<bool>(false));
        // An incident is not sent while it is still open.
        QVERIFY(posts().isEmpty());

        health().setUp();
        health().setReady();
        internetFound = true;
        probe(*monitor, *service);
        QCOMPARE(monitor->status(), ApiConnectionStatus::connected);

        const QList<QByteArray> bodies = posts();
        QCOMPARE(bodies.size(), 1);
        const QByteArray body = bodies.first();
        // Checks the raw text, since the order of the keys is lost once the body is parsed.
        QVERIFY(body.startsWith("{\"events\":[{\"incident_id\":"));
        QCOMPARE(keysInOrder(body),
                 (QStringList{"events", "incident_id", "device_id", "app_version", "platform", "os_version",
                              "started_at", "ended_at", "duration_seconds", "initial_status", "latest_status",
                              "first_http_status", "last_http_status", "first_latency_ms", "last_latency_ms",
                              "error_type", "error_message", "internet_available", "recovery_cf_ray",
                              "client_timezone"}));
        const QJsonObject sent =
            QJsonDocument::fromJson(body).object().value(QStringLiteral("events")).toArray().first().toObject();
        QCOMPARE(sent.value(QStringLiteral("incident_id")).toString(), opened.incidentId);
        QCOMPARE(sent.value(QStringLiteral("started_at")).toString(), formatIncidentTimestamp(opened.startedAt));
        // The recovery is dated by the probe that found it, just as the start was.
        QCOMPARE(sent.value(QStringLiteral("ended_at")).toString(),
                 formatIncidentTimestamp(monitor->lastProbe()->checkedAt));
        QCOMPARE(sent.value(QStringLiteral("latest_status")).toString(), QStringLiteral("connected"));
        QCOMPARE(sent.value(QStringLiteral("first_http_status")).toInt(), 503);
        // The recovery moves the last status from 503 to 200 and leaves the first one at 503.
        QCOMPARE(sent.value(QStringLiteral("last_http_status")).toInt(), 200);
        // The value from the outage is kept although internetFound is true again. The default of
        // true makes a missing or non-boolean field fail here instead of passing as false.
        QCOMPARE(sent.value(QStringLiteral("internet_available")).toBool(true), false);
        QCOMPARE(server->requestsTo(QStringLiteral("diagnostics/connectivity")).first().headers.contains(
                     {QByteArray("authorization"), QByteArray("Bearer jeton-abc")}),
                 true);

        state = fileState();
        QVERIFY(!state.active);
        // A successful upload takes the incident off the pending list; it stays in recent, now
        // marked as synced.
        QVERIFY(state.pending.isEmpty());
        QCOMPARE(ids(state.recent), QStringList{opened.incidentId});
        QVERIFY(state.recent.first().synced);
        QCOMPARE(ids(service->entries()), QStringList{opened.incidentId});
        QVERIFY(service->entries().first().synced);

        probe(*monitor, *service); // connected again: nothing more to send
        QCOMPARE(posts().size(), 1);
    }

    // One service opens the incident and another closes it, so the saved file alone can carry it
    // across.
    void anOpenIncidentSurvivesARestart()
    {
        QString incidentId;
        QDateTime startedAt;
        {
            auto monitor = newMonitor();
            auto service = newService();
            VELNORA_AWAIT(service->start(*monitor));
            health().setFailing(500);
            probe(*monitor, *service);
            // Copied before dispose(), because the second service must be compared with values
            // from the first run.
            incidentId = service->state()->active->incidentId;
            startedAt = service->state()->active->startedAt;
            // The service goes first because it is attached to the monitor.
            service->dispose();
            monitor->dispose();
        } // the application quits during the outage

        health().setReady();
        auto monitor = newMonitor();
        VELNORA_AWAIT(monitor->checkNow()); // the start-up probe, before the dashboard starts the service
        auto service = newService();
        // No probe follows: start() takes up the monitor's last result, and that closes the
        // restored incident and uploads it.
        VELNORA_AWAIT(service->start(*monitor));

        const ConnectivityDiagnosticsState state = fileState();
        QVERIFY(!state.active);
        QCOMPARE(ids(state.recent), QStringList{incidentId});
        QCOMPARE(state.recent.first().startedAt, startedAt);
        // The end is the time of a probe made before this service existed.
        QCOMPARE(state.recent.first().endedAt, std::optional<QDateTime>(monitor->lastProbe()->checkedAt));
        QVERIFY(state.recent.first().synced);
        QCOMPARE(posts().size(), 1);
        QCOMPARE(idsOfPost(posts().first()), QStringList{incidentId});
    }

    // 120 pending incidents leave in batches of 50, 50 and 20. start() sends the first and the
    // next two probes send the others; the last probe finds nothing pending, so there are still
    // three posts.
    void uploadsFiftyAtATimeNewestFirst()
    {
        ConnectivityDiagnosticsState seeded = ConnectivityDiagnosticsStore::emptyState();
        // Counts down so that index 119, the newest, stands first, as the lists require.
        for (int i = 119; i >= 0; --i)
            seeded.pending.append(closedIncident(i));
        seeded.recent = seeded.pending;
        seedFile(seeded);

        health().setReady();
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor)); // the first upload
        probe(*monitor, *service);
        probe(*monitor, *service);
        probe(*monitor, *service);

        const QList<QByteArray> bodies = posts();
        QCOMPARE(bodies.size(), 3);
        // By index the three batches are 119 to 70, 69 to 20 and 19 to 0.
        QCOMPARE(idsOfPost(bodies.at(0)), ids(seeded.pending.mid(0, 50)));
        QCOMPARE(idsOfPost(bodies.at(1)), ids(seeded.pending.mid(50, 50)));
        QCOMPARE(idsOfPost(bodies.at(2)), ids(seeded.pending.mid(100, 20)));
        const ConnectivityDiagnosticsState state = fileState();
        QVERIFY(state.pending.isEmpty());
        // The upload shortens the pending list but not the list of recent incidents.
        QCOMPARE(state.recent.size(), 120);
        for (const ConnectivityIncident &incident : state.recent)
            QVERIFY(incident.synced);
    }

    void aFailedUploadKeepsTheIncidentsPending()
    {
        ConnectivityDiagnosticsState seeded = ConnectivityDiagnosticsStore::emptyState();
        seeded.pending = {closedIncident(3), closedIncident(2), closedIncident(1)};
        seeded.recent = seeded.pending;
        seedFile(seeded);

        // Makes the upload fail while the health address still answers, so the monitor sees no
        // outage and no new incident mixes in.
        server->answerWith(QStringLiteral("diagnostics/connectivity"), 500);
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        // The failed upload is a single POST; the incidents then wait for a later probe.
        QCOMPARE(posts().size(), 1);
        QCOMPARE(fileState().pending.size(), 3);
        // Memory has to agree with the file, or the next save would lose the pending incidents.
        QCOMPARE(service->state()->pending.size(), 3);

        token.reset(); // signed out: nothing is sent
        probe(*monitor, *service);
        // The probe was made without a token, so the count has not moved.
        QCOMPARE(posts().size(), 1);

        token = QStringLiteral("jeton-abc");
        // Removes the forced 500, so the next upload can succeed.
        server->clearControls();
        probe(*monitor, *service);
        QCOMPARE(posts().size(), 2);
        // The retry carries the same three incidents in the same order.
        QCOMPARE(idsOfPost(posts().last()), ids(seeded.pending));
        QVERIFY(fileState().pending.isEmpty());
    }

    void stoppedServiceIgnoresProbesAndReloadsOnStart()
    {
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        service->stop();
        QVERIFY(!service->isAttached());
        health().setFailing(503);
        // The monitor still finds the outage, but the stopped service must change neither the file
        // nor its memory.
        probe(*monitor, *service);
        QVERIFY(!fileState().active);
        // The state stays readable after stop().
        QVERIFY(!service->state()->active);

        // The next start handles the monitor's last probe.
        VELNORA_AWAIT(service->start(*monitor));
        QVERIFY(service->state()->active);
        QVERIFY(fileState().active);
        VELNORA_AWAIT(service->start(*monitor)); // attached already: nothing happens
        // A single id shows that the repeated start() did not open a second incident for the same
        // outage.
        QCOMPARE(ids(service->entries()), QStringList{service->state()->active->incidentId});
    }

    // The merge goes by incident id: entries known to one side are kept, and where both have one,
    // the local copy wins. A different error text on each side shows which copy was taken.
    void refreshMergesTheServerList()
    {
        ConnectivityIncident localOnly = closedIncident(5);
        ConnectivityIncident sharedLocal = closedIncident(4);
        sharedLocal.errorMessage = QStringLiteral("yerel kopya");
        ConnectivityIncident uploaded = closedIncident(3, true);
        ConnectivityDiagnosticsState seeded = ConnectivityDiagnosticsStore::emptyState();
        // pending stays empty, so start() uploads nothing and sharedLocal is still unsynced when
        // the lists are merged.
        seeded.recent = {localOnly, sharedLocal, uploaded};
        seedFile(seeded);

        // Made from the local incident's own API form, so the id is the same and just the error
        // text differs.
        QJsonObject serverCopy = sharedLocal.toApiJson().toJsonValue().toObject();
        serverCopy.insert(QStringLiteral("error_message"), QStringLiteral("sunucu kopyası"));
        serverLog().events.append(serverCopy);
        serverLog().events.append(uploaded.toApiJson().toJsonValue().toObject());

        health().setReady();
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        QSignalSpy notified(service.get(), &ChangeNotifier::changed);
        VELNORA_AWAIT(service->refresh());

        QVERIFY(!service->isLoading());
        QVERIFY(!service->errorMessage());
        // One notification when loading begins and one when it ends with the result.
        QCOMPARE(notified.count(), 2);
        const QList<ConnectivityIncident> entries = service->entries();
        // The server's sample incident (14 December) is the newest.
        QCOMPARE(ids(entries), (QStringList{QStringLiteral("incident-1765700000000000-a1b2c3d4e5f6"),
                                           localOnly.incidentId, sharedLocal.incidentId, uploaded.incidentId}));
        // This field comes from the server's copy, so it shows that such details survive the
        // merge.
        QCOMPARE(entries.at(0).reportedIp, std::optional<QString>(QStringLiteral("85.105.12.34")));
        QVERIFY(entries.at(0).synced);
        QCOMPARE(entries.at(2).errorMessage, std::optional<QString>(QStringLiteral("yerel kopya")));
        // Being in the server's list does not by itself mark the local copy as uploaded.
        QVERIFY(!entries.at(2).synced);
        QVERIFY(entries.at(3).synced);
        const auto gets = server->requestsTo(QStringLiteral("diagnostics/connectivity"));
        QCOMPARE(gets.last().query, QStringLiteral("limit=200"));

    }

    // After a refresh the server's list stands beside the probes: an outage that opens, goes on
    // and is uploaded shows merged into it; a refresh without the list, and a sign-out, leave
    // this device's entries alone.
    void theServersListStandsUntilTheNextRefresh_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("a probe") << "probe";
        QTest::newRow("an outage and its end") << "outage";
        QTest::newRow("a refresh that fails") << "failed refresh";
        QTest::newRow("a sign-out and the next start") << "stop";
    }
    void theServersListStandsUntilTheNextRefresh()
    {
        QFETCH(QString, after);
        const ConnectivityIncident local = closedIncident(5);
        ConnectivityDiagnosticsState seeded = ConnectivityDiagnosticsStore::emptyState();
        // Listed as recent but not as pending, so it causes no upload of its own in any of the
        // cases.
        seeded.recent = {local};
        seedFile(seeded);
        const QString serverIncident = QStringLiteral("incident-1765700000000000-a1b2c3d4e5f6");
        health().setReady();
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        VELNORA_AWAIT(service->refresh());
        // Common starting point of all four cases: the server's incident merged with the local
        // one.
        QCOMPARE(ids(service->entries()), (QStringList{serverIncident, local.incidentId}));

        if (after == u"probe") {
            probe(*monitor, *service);
            QCOMPARE(ids(service->entries()), (QStringList{serverIncident, local.incidentId}));
        } else if (after == u"outage") {
            health().setFailing(503);
            probe(*monitor, *service);
            // Read during the outage, because the recovery clears active.
            const QString opened = service->state()->active->incidentId;
            QCOMPARE(ids(service->entries()), (QStringList{opened, serverIncident, local.incidentId}));
            health().setReady();
            probe(*monitor, *service); // closed and uploaded
            // The seeded incident was not pending, so this one post is the new incident.
            QCOMPARE(posts().size(), 1);
            const QList<ConnectivityIncident> entries = service->entries();
            QCOMPARE(ids(entries), (QStringList{opened, serverIncident, local.incidentId}));
            QVERIFY(entries.first().endedAt);
            QVERIFY(entries.first().synced);
            // A further probe must neither drop the server's entry nor list the uploaded incident
            // twice.
            probe(*monitor, *service);
            QCOMPARE(ids(service->entries()), (QStringList{opened, serverIncident, local.incidentId}));
        } else if (after == u"failed refresh") {
            server->answerWith(QStringLiteral("diagnostics/connectivity"), 503);
            VELNORA_AWAIT(service->refresh());
            QVERIFY(service->errorMessage());
            // A failed refresh gives up the earlier server list instead of showing it as current.
            QCOMPARE(ids(service->entries()), QStringList{local.incidentId});
            // The probe must not bring the dropped list back.
            probe(*monitor, *service);
            QCOMPARE(ids(service->entries()), QStringList{local.incidentId});
        } else {
            // Stopping forgets the server's list; the local entry is there again after start()
            // because it comes from the file.
            service->stop();
            VELNORA_AWAIT(service->start(*monitor));
            QCOMPARE(ids(service->entries()), QStringList{local.incidentId});
        }
    }

    void refreshWithoutATokenShowsLocalEntries()
    {
        ConnectivityDiagnosticsState seeded = ConnectivityDiagnosticsStore::emptyState();
        seeded.recent = {closedIncident(1)};
        seedFile(seeded);
        auto monitor = newMonitor();
        auto service = newService();
        token = QString(); // empty counts as none
        VELNORA_AWAIT(service->start(*monitor));
        VELNORA_AWAIT(service->refresh());
        QVERIFY(!service->errorMessage());
        QVERIFY(!service->isLoading());
        QCOMPARE(ids(service->entries()), ids(seeded.recent));
        // Covers both methods: without a token neither a list request nor an upload goes out.
        QVERIFY(server->requestsTo(QStringLiteral("diagnostics/connectivity")).isEmpty());
    }

    void refreshFailureShowsLocalEntriesWithTheErrorText()
    {
        ConnectivityDiagnosticsState seeded = ConnectivityDiagnosticsStore::emptyState();
        // Both are synced and none is pending, so no upload mixes with the requests counted below.
        seeded.recent = {closedIncident(2, true), closedIncident(1, true)};
        seedFile(seeded);
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        server->answerWith(QStringLiteral("diagnostics/connectivity"), 503);

        // A QCoro task runs at once up to its first suspension, so loading is already visible
        // before anything is awaited.
        auto first = service->refresh();
        QVERIFY(service->isLoading());
        auto second = service->refresh(); // single flight
        // The second call ends immediately and does not wait for the first, whose request is still
        // under way.
        QVERIFY(second.isReady());
        VELNORA_AWAIT(std::move(first));

        QVERIFY(!service->isLoading());
        QCOMPARE(service->errorMessage(),
                 std::optional<QString>(QStringLiteral("Sunucu logları alınamadı. Bu cihazdaki yerel kayıtlar gösteriliyor.")));
        QCOMPARE(ids(service->entries()), ids(seeded.recent));
        // Had the second call sent a request of its own, with the same tries, there would be six.
        QCOMPARE(server->requestsTo(QStringLiteral("diagnostics/connectivity")).size(), 3); // one GET, three tries

        server->clearControls();
        // A later success has to clear the error text left by the failure.
        VELNORA_AWAIT(service->refresh());
        QVERIFY(!service->errorMessage());
    }

    void disposedServiceNeverNotifies()
    {
        auto monitor = newMonitor();
        auto service = newService();
        VELNORA_AWAIT(service->start(*monitor));
        // Attached before dispose(), so a notification from dispose() itself would be counted too.
        QSignalSpy notified(service.get(), &ChangeNotifier::changed);
        service->dispose();
        QVERIFY(!service->isAttached());
        health().setFailing(503);
        VELNORA_AWAIT(monitor->checkNow());
        // Calling refresh() after dispose() is allowed: it has to end, or the wait would not
        // return, and it must not notify.
        VELNORA_AWAIT(service->refresh());
        QCOMPARE(notified.count(), 0);
        // The monitor found an outage, yet the disposed service has not written it to the file.
        QVERIFY(!fileState().active);
    }
};

VELNORA_TEST_MAIN(TestConnectivityDiagnosticsService)
#include "tst_connectivity_diagnostics_service.moc"
