/*
 * Checks how a connectivity incident is opened, updated, closed and turned into JSON, and how the
 * diagnostics store writes and reads the file that holds such incidents. Probes built by the
 * helpers drive an incident through its life; the calls that change it return the new incident, so
 * the tests assign the result back. Store tests set up a TestEnvironment, then a store, and either
 * plant raw text and load it or save a state and inspect the bytes on disk. Loading turns damaged
 * content into an empty state with a fresh device id, while a failed save must leave the earlier
 * file as it was.
 */
#include "await_result.h"
#include "test_environment.h"

#include "core/diagnostics/connectivity_diagnostics_store.h"
#include "core/diagnostics/connectivity_incident.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace velnora;
using namespace velnora::test;

namespace {

// The texts passed here end in Z. One without a zone would be read as local time and shift with
// the machine's settings, and a malformed one gives an invalid QDateTime rather than a failure.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// An empty httpStatus models a probe that ended without an HTTP answer, such as a refused
// connection. The trailing defaults describe a probe without an error on a device that has
// internet, so failing probes must pass their error type and message.
ApiConnectionProbe probe(ApiConnectionStatus status, const char *at, std::optional<int> httpStatus, qint64 latency,
                         std::optional<QString> errorType = std::nullopt,
                         std::optional<QString> errorMessage = std::nullopt, bool internet = true,
                         std::optional<QString> cfRay = std::nullopt)
{
    ApiConnectionProbe p;
    p.status = status;
    p.checkedAt = utc(at);
    p.httpStatus = httpStatus;
    p.latencyMs = latency;
    p.errorType = std::move(errorType);
    p.errorMessage = std::move(errorMessage);
    p.internetAvailable = internet;
    p.cfRay = std::move(cfRay);
    return p;
}

// Calls differ only in the id, so lists of samples can be told apart by it. The start lies at 250
// ms past the second on purpose for the duration checks: rounding errors would show up there.
ConnectivityIncident sampleIncident(const QString &id = QStringLiteral("incident-1-aaaaaaaaaaaa"))
{
    return ConnectivityIncident::openedBy(
        probe(ApiConnectionStatus::apiUnavailable, "2026-12-15T08:00:00.250Z", 503, 120, QStringLiteral("http_status"),
              QStringLiteral("HTTP 503")),
        id, QStringLiteral("device-1-bbbbbbbbbbbb"), QStringLiteral("1.0.0+1"), QStringLiteral("Debian 12"));
}

// The keys of every object in the text, in the order they are written.
QStringList keysInOrder(const QByteArray &objectText)
{
    QStringList keys;
    // Matches on the written text because a parsed QJsonObject sorts its keys and would hide the
    // order. The colon must follow the closing quote directly, which keeps string values out; a
    // key with a digit or capital letter would be missed.
    static const QRegularExpression key(QStringLiteral("\"([a-z_]+)\":"));
    auto it = key.globalMatch(QString::fromUtf8(objectText));
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

// The order matters as much as the names, since the tests compare this list with the keys as
// written. An open incident lacks ended_at, and the local form appends its own keys after these.
const QStringList apiKeys = {
    "incident_id",      "device_id",         "app_version",      "platform",         "os_version",
    "started_at",       "ended_at",          "duration_seconds", "initial_status",   "latest_status",
    "first_http_status", "last_http_status", "first_latency_ms", "last_latency_ms",  "error_type",
    "error_message",    "internet_available", "recovery_cf_ray", "client_timezone"};

// Both arguments are spliced in as raw JSON, so a string must bring its own quotes. That lets a
// test pass 17 as the device id to get a value of the wrong type.
QByteArray fileWith(const QByteArray &pendingArray, const QByteArray &deviceId = "\"device-1-abcdefabcdef\"")
{
    return "{\"schema\":1,\"device_id\":" + deviceId + ",\"active\":null,\"pending\":" + pendingArray
           + ",\"recent\":[]}";
}

// Demands at least 16 digits in the middle. The ids planted in the test files have a single digit
// there, as in device-1-abcdefabcdef, so a match proves that the id was newly made and not read
// from the file.
const QRegularExpression deviceIdForm(QStringLiteral("^device-\\d{16,}-[0-9a-f]{12}$"));

} // namespace

// QtTest runs the private slots one by one, and a slot ending in _data fills the table for the
// slot of the same name. Store tests build their own environment, so no test relies on files left
// by another.
class TestConnectivityIncident : public QObject {
    Q_OBJECT

private slots:
    void uploadAndFileFormsKeepTheirKeyOrder()
    {
        ConnectivityIncident incident = sampleIncident();
        // An open incident has no end, so the caller supplies the moment up to which the duration
        // counts: from 08:00:00.250 to 08:00:10.000 is 9.75 s, written as 9.
        QByteArray open = incident.toApiJson(utc("2026-12-15T08:00:10.000Z")).toJson();
        QStringList openKeys = apiKeys;
        openKeys.removeOne(QStringLiteral("ended_at"));
        QCOMPARE(keysInOrder(open), openKeys);
        QVERIFY(open.contains("\"started_at\":\"2026-12-15T08:00:00.250Z\""));
        QVERIFY(open.contains("\"duration_seconds\":9"));
        // A missing recovery value is written as null and keeps its key, unlike ended_at, which is
        // left out while the incident is open.
        QVERIFY(open.contains("\"recovery_cf_ray\":null"));

        incident = incident.close(probe(ApiConnectionStatus::connected, "2026-12-15T08:01:05.007Z", 200, 40,
                                        std::nullopt, std::nullopt, true, QStringLiteral("8f1e2d-IST")));
        // Without an argument the duration runs to the end time: 08:01:05.007 minus 08:00:00.250
        // is 64.757 s, cut to 64.
        const QByteArray closed = incident.toApiJson().toJson();
        QCOMPARE(keysInOrder(closed), apiKeys);
        QVERIFY(closed.contains("\"ended_at\":\"2026-12-15T08:01:05.007Z\""));
        QVERIFY(closed.contains("\"duration_seconds\":64"));

        // The local form is the upload form plus synced, and reported_ip follows only once it has
        // a value.
        QStringList localKeys = apiKeys;
        localKeys << QStringLiteral("synced");
        QCOMPARE(keysInOrder(incident.toLocalJson().toJson()), localKeys);
        incident.reportedIp = QStringLiteral("85.105.12.34");
        localKeys << QStringLiteral("reported_ip");
        QCOMPARE(keysInOrder(incident.toLocalJson().toJson()), localKeys);
    }

    void timestampsAreUtcWithMilliseconds()
    {
        // The three hour offset moves this time back across midnight and a month end, so a
        // conversion that changed only the clock part would fail.
        const QDateTime local = QDateTime::fromString(QStringLiteral("2026-03-01T01:02:03.004+03:00"), Qt::ISODateWithMs);
        QCOMPARE(formatIncidentTimestamp(local), QStringLiteral("2026-02-28T22:02:03.004Z"));
        // The second argument adds three microsecond digits after the milliseconds, padded with
        // zeros: 004 and 56 become .004056.
        QCOMPARE(formatIncidentTimestamp(local, 56), QStringLiteral("2026-02-28T22:02:03.004056Z"));
    }

    void durationIsClampedWholeSeconds()
    {
        ConnectivityIncident incident = sampleIncident();
        // The start is at .250, so this is 999 ms and still 0 seconds. The next two lines sit at
        // exactly 2000 ms and at 2001 ms, and both give 2.
        QCOMPARE(incident.durationSeconds(utc("2026-12-15T08:00:01.249Z")), 0);
        QCOMPARE(incident.durationSeconds(utc("2026-12-15T08:00:02.250Z")), 2);
        QCOMPARE(incident.durationSeconds(utc("2026-12-15T08:00:02.251Z")), 2);
        incident.endedAt = utc("2026-12-15T07:59:00.000Z"); // the clock went back
        QCOMPARE(incident.durationSeconds(), 0);
        // Some 173 years are about 5.5 billion seconds, more than an int holds, so the result must
        // stop at the maximum instead of wrapping round.
        incident.endedAt = utc("2200-01-01T00:00:00.000Z");
        QCOMPARE(incident.durationSeconds(), std::numeric_limits<int>::max());
    }

    void anIncidentFollowsItsProbes()
    {
        ConnectivityIncident incident = sampleIncident();
        QCOMPARE(incident.initialStatus, QStringLiteral("api_unavailable"));
        QCOMPARE(incident.firstHttpStatus, std::optional<int>(503));

        // The update replaces the latest values and leaves the first ones alone: the last latency
        // becomes 5300 while the first stays 120.
        incident = incident.updateFromProbe(probe(ApiConnectionStatus::deviceOffline, "2026-12-15T08:00:10.000Z",
                                                  std::nullopt, 5300, QStringLiteral("socket"),
                                                  QStringLiteral("Connection refused"), false));
        QCOMPARE(incident.latestStatus, QStringLiteral("device_offline"));
        QCOMPARE(incident.lastHttpStatus, std::optional<int>(503)); // kept: the probe had none
        QCOMPARE(incident.errorType, std::optional<QString>(QStringLiteral("socket")));
        QCOMPARE(incident.errorMessage, std::optional<QString>(QStringLiteral("Connection refused")));
        QCOMPARE(incident.internetAvailable, std::optional<bool>(false));
        QCOMPARE(incident.lastLatencyMilliseconds, qint64(5300));
        QCOMPARE(incident.firstLatencyMilliseconds, qint64(120));

        // Closing takes status, HTTP status and end time from the successful probe but keeps the
        // error and the internet flag of the outage. The probe says internet is available, yet the
        // incident still says false, so the record tells what went wrong.
        incident = incident.close(probe(ApiConnectionStatus::connected, "2026-12-15T08:00:20.000Z", 200, 35));
        QCOMPARE(incident.latestStatus, QStringLiteral("connected"));
        QCOMPARE(incident.initialStatus, QStringLiteral("api_unavailable"));
        QCOMPARE(incident.lastHttpStatus, std::optional<int>(200));
        QCOMPARE(incident.endedAt, std::optional<QDateTime>(utc("2026-12-15T08:00:20.000Z")));
        QCOMPARE(incident.errorType, std::optional<QString>(QStringLiteral("socket")));
        QCOMPARE(incident.internetAvailable, std::optional<bool>(false));
        QVERIFY(!incident.recoveryCfRay);
        QVERIFY(!incident.synced);
    }

    void readsTheFileFormLeniently_data()
    {
        // For rows that are not readable the later columns are fillers; the test never looks at
        // them, because reading throws first.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("firstHttpStatus"); // -1: none
        QTest::addColumn<QString>("initialStatus");
        QTest::addColumn<bool>("synced");

        QTest::newRow("status as text") << QByteArray(R"({"incident_id":"i","first_http_status":"503"})") << true
                                        << 503 << "api_unavailable" << false;
        // Text that is no number leaves the status empty instead of turning it into 0, so it
        // cannot be mistaken for a real status.
        QTest::newRow("status not a number") << QByteArray(R"({"incident_id":"i","first_http_status":"abc"})")
                                             << true << -1 << "api_unavailable" << false;
        QTest::newRow("status with a fraction") << QByteArray(R"({"incident_id":"i","first_http_status":503.9})")
                                                << true << 503 << "api_unavailable" << false;
        QTest::newRow("status a boolean") << QByteArray(R"({"incident_id":"i","first_http_status":true})") << true
                                          << -1 << "api_unavailable" << false;
        QTest::newRow("status kept") << QByteArray(R"({"initial_status":"device_offline","synced":true})") << true
                                     << -1 << "device_offline" << true;
        // A text flag counts as not synced but does not reject the incident. The internet flag
        // further down is stricter: there the same kind of value makes the whole object
        // unreadable.
        QTest::newRow("synced as text") << QByteArray(R"({"synced":"true"})") << true << -1 << "api_unavailable"
                                        << false;
        QTest::newRow("platform a number") << QByteArray(R"({"incident_id":"i","platform":7})") << false << -1 << ""
                                           << false;
        QTest::newRow("status text a number") << QByteArray(R"({"latest_status":1})") << false << -1 << "" << false;
        QTest::newRow("internet flag as text") << QByteArray(R"({"internet_available":"false"})") << false << -1
                                               << "" << false;
        QTest::newRow("error text an object") << QByteArray(R"({"error_message":{}})") << false << -1 << ""
                                              << false;
    }

    void readsTheFileFormLeniently()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, firstHttpStatus);
        QFETCH(QString, initialStatus);
        QFETCH(bool, synced);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // Only std::invalid_argument counts as a rejection; another exception type would escape
        // and fail the test. A row marked unreadable that parses anyway is caught by the first
        // check after the call.
        try {
            const ConnectivityIncident incident = ConnectivityIncident::fromLocalJson(object);
            QVERIFY(readable);
            QCOMPARE(incident.firstHttpStatus.value_or(-1), firstHttpStatus);
            QCOMPARE(incident.initialStatus, initialStatus);
            QCOMPARE(incident.synced, synced);
            QCOMPARE(incident.firstLatencyMilliseconds, qint64(0));
        } catch (const std::invalid_argument &) {
            QVERIFY(!readable);
        }
    }

    void readsTimesAndServerCopies()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const ConnectivityIncident noStart = ConnectivityIncident::fromLocalJson(
            QJsonDocument::fromJson(R"({"incident_id":"i","ended_at":"gestern"})").object());
        // A missing start falls back to the current time, with one millisecond of slack for
        // rounding. An end that cannot be parsed is dropped, which leaves the incident open.
        QVERIFY(noStart.startedAt >= before.addMSecs(-1));
        QVERIFY(!noStart.endedAt);

        const ConnectivityIncident zoned = ConnectivityIncident::fromLocalJson(
            QJsonDocument::fromJson(R"({"started_at":"2026-12-15T11:00:00.500+03:00","ended_at":"2026-12-15T08:00:03Z"})")
                .object());
        QCOMPARE(zoned.startedAt, utc("2026-12-15T08:00:00.500Z"));
        // Comparing two QDateTime values looks at the instant only, so 11:00+03:00 would equal
        // 08:00Z even without conversion. The zone needs its own check.
        QCOMPARE(zoned.startedAt.timeSpec(), Qt::UTC);
        QCOMPARE(zoned.durationSeconds(), 2);

        const ConnectivityIncident fromServer = ConnectivityIncident::fromApiJson(
            QJsonDocument::fromJson(R"({"incident_id":"s","synced":false,"reported_ip":"85.105.12.34"})").object());
        // A copy from the server is synced by definition, so the false in the JSON is overruled.
        QVERIFY(fromServer.synced);
        QCOMPARE(fromServer.reportedIp, std::optional<QString>(QStringLiteral("85.105.12.34")));
    }

    void damagedFilesLoadAsTheEmptyState_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbled") << QByteArray("{\"schema\":1,\"device_id\":\"device-1-x\",\"pend");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an array") << QByteArray("[{\"device_id\":\"device-1-x\"}]");
        QTest::newRow("a number") << QByteArray("42");
        QTest::newRow("not UTF-8 text") << QByteArray("\xff\xfe\x00{");
        QTest::newRow("device id a number") << fileWith("[]", "17");
        // A field of the wrong type inside one incident voids the whole file, whereas list
        // elements that are no object or lack an incident_id are merely skipped.
        QTest::newRow("an incident with a numeric platform")
            << fileWith(R"([{"incident_id":"incident-1-aaaaaaaaaaaa","platform":3}])");
    }

    void damagedFilesLoadAsTheEmptyState()
    {
        QFETCH(QByteArray, content);
        TestEnvironment environment;
        ConnectivityDiagnosticsStore store;
        const QString path = store.filePath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Damage is not reported as an error: the caller gets a usable empty state, and the
        // damaged bytes stay on disk until something is saved.
        const auto outcome = awaitResult(store.load());
        QVERIFY(!outcome.error);
        const ConnectivityDiagnosticsState &state = *outcome.value;
        QVERIFY2(deviceIdForm.match(state.deviceId).hasMatch(), qPrintable(state.deviceId));
        QVERIFY(!state.active);
        QVERIFY(state.pending.isEmpty() && state.recent.isEmpty());
        QFile file(path); // loading never writes
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void aMissingFileIsNotCreatedByLoading()
    {
        TestEnvironment environment;
        ConnectivityDiagnosticsStore store;
        const ConnectivityDiagnosticsState state = VELNORA_AWAIT(store.load());
        QVERIFY(deviceIdForm.match(state.deviceId).hasMatch());
        QVERIFY(!QFile::exists(store.filePath()));
        QVERIFY(ConnectivityDiagnosticsStore::newIncidentId().startsWith(QStringLiteral("incident-")));
        // Two ids made right after each other must differ, so a clock value alone would not do.
        QVERIFY(ConnectivityDiagnosticsStore::newIncidentId() != ConnectivityDiagnosticsStore::newIncidentId());
    }

    void skipsUnusableListElements()
    {
        TestEnvironment environment;
        ConnectivityDiagnosticsStore store;
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the third element survives: 5 is no object and the second has no incident_id. The
        // blank device id is replaced without giving up the list.
        file.write(fileWith(R"([5, {"device_id":"d"}, {"incident_id":"incident-2-cccccccccccc","first_http_status":"503"}])",
                            "\"   \""));
        file.close();
        const ConnectivityDiagnosticsState state = VELNORA_AWAIT(store.load());
        QCOMPARE(state.pending.size(), 1);
        QCOMPARE(state.pending.first().incidentId, QStringLiteral("incident-2-cccccccccccc"));
        QCOMPARE(state.pending.first().firstHttpStatus, std::optional<int>(503));
        QVERIFY(deviceIdForm.match(state.deviceId).hasMatch()); // three blanks: a new id
    }

    void savesInOrderAndCapsTheLists()
    {
        TestEnvironment environment;
        ConnectivityDiagnosticsStore store;
        ConnectivityDiagnosticsState state;
        state.deviceId = QStringLiteral("device-1-bbbbbbbbbbbb");
        state.active = sampleIncident(QStringLiteral("incident-open-000000000000"));
        // 600 entries exceed the cap of 500. The first 500 are kept in order, so incident-0 is
        // still in front after loading.
        for (int i = 0; i < 600; ++i)
            state.pending.append(sampleIncident(QStringLiteral("incident-%1-000000000000").arg(i)));
        state.recent = state.pending.mid(0, 3);
        VELNORA_AWAIT(store.save(state));

        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Compares raw text because parsing would lose both the key order and the two space
        // indentation.
        QVERIFY(text.startsWith("{\n  \"schema\": 1,\n  \"device_id\": \"device-1-bbbbbbbbbbbb\",\n  \"active\": {\n"));
        QVERIFY(text.indexOf("\n  \"pending\": [") < text.indexOf("\n  \"recent\": ["));
        QVERIFY(!text.contains("\"ended_at\"")); // only open incidents here
        // Neither the group nor other users may read the file; the mask leaves the owner's bits
        // out of the comparison.
        QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        QCOMPARE(root.value(QStringLiteral("pending")).toArray().size(), 500);
        QCOMPARE(root.value(QStringLiteral("recent")).toArray().size(), 3);

        const ConnectivityDiagnosticsState loaded = VELNORA_AWAIT(store.load());
        QCOMPARE(loaded.deviceId, state.deviceId);
        QVERIFY(loaded.active);
        QCOMPARE(loaded.active->incidentId, QStringLiteral("incident-open-000000000000"));
        QCOMPARE(loaded.active->startedAt, state.active->startedAt);
        QCOMPARE(loaded.active->errorMessage, state.active->errorMessage);
        QCOMPARE(loaded.pending.size(), 500);
        QCOMPARE(loaded.pending.first().incidentId, QStringLiteral("incident-0-000000000000"));
        QCOMPARE(loaded.recent.size(), 3);
    }

    void aFailedSaveKeepsTheOldFile()
    {
        TestEnvironment environment;
        ConnectivityDiagnosticsStore store;
        ConnectivityDiagnosticsState small;
        small.deviceId = QStringLiteral("device-1-bbbbbbbbbbbb");
        small.active = sampleIncident();
        VELNORA_AWAIT(store.save(small));
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        ConnectivityDiagnosticsState large = small;
        for (int i = 0; i < 50; ++i)
            large.recent.append(sampleIncident(QStringLiteral("incident-%1-000000000000").arg(i)));

        // The disk "fills up" halfway through writing the new file.
        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with an error that the store can report.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // Leaves room for the small state plus 200 bytes, far less than 50 more incidents need, so
        // the write breaks off partway. Only the soft limit is lowered, because an ordinary
        // process could not raise the hard one again.
        limited.rlim_cur = rlim_t(before.size() + 200);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const auto outcome = awaitResult(store.save(large));
        // The limit applies to the whole process, so it is lifted before any check can return
        // early, and before the signal handler comes back.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(outcome.error);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        const QStringList leftovers = QDir(QFileInfo(store.filePath()).absolutePath()).entryList(QDir::Files);
        // A partly written helper file must not stay behind next to the real one.
        QCOMPARE(leftovers, QStringList{ConnectivityDiagnosticsStore::fileName()});
        const ConnectivityDiagnosticsState loaded = VELNORA_AWAIT(store.load());
        QCOMPARE(loaded.deviceId, small.deviceId);
        QVERIFY(loaded.active);
    }

    void aSaveWithoutAFolderFails()
    {
        TestEnvironment environment;
        // A plain file stands where the folder should be, so no folder can be created below it.
        // This holds even for a user whom permissions would not stop.
        const QString blocker = QDir(environment.root()).filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        environment.setVariable("APPDATA", QFile::encodeName(blocker));
        ConnectivityDiagnosticsStore store;
        QVERIFY(awaitResult(store.save(ConnectivityDiagnosticsStore::emptyState())).error);
        // Loading from the same unusable place still succeeds, just as with a missing file.
        QVERIFY(!awaitResult(store.load()).error);
    }

    void aBlankAppDataUsesThePrivateUserFolder()
    {
        TestEnvironment environment;
        // Blanks count as not set. Taken literally, they would name a relative folder made of
        // three spaces.
        environment.setVariable("APPDATA", "   ");
        ConnectivityDiagnosticsStore store;
        VELNORA_AWAIT(store.save(ConnectivityDiagnosticsStore::emptyState()));
        const QString expected = QDir(environment.userDataFolder()).filePath(QStringLiteral("VELNORA/connectivity_diagnostics.json"));
        QCOMPARE(store.filePath(), expected);
        QVERIFY(QFile::exists(expected));
        QVERIFY(!store.filePath().startsWith(QDir::tempPath() + QStringLiteral("/VELNORA")));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after the class
// definition; without it the program does not link.
VELNORA_TEST_MAIN(TestConnectivityIncident)
#include "tst_connectivity_incident.moc"
