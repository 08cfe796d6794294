/*
 * Keeps a log of connectivity incidents on the server object and exposes it through two routes on
 * one path. POST checks the whole batch of incidents, then merges them into the log by incident id
 * and keeps the raw body. GET reads the same log and returns a copy sorted newest first and cut to
 * a limit. Both handlers share the one log object that the server owns, so whatever is posted
 * shows up in the next GET.
 */
#include "standin_controls.h"
#include "standin_routes.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

namespace velnora::standin {

namespace {

// Sort key for the GET route. A missing or unreadable time gives an invalid QDateTime, which Qt
// orders before every valid one, so such incidents come last in a newest-first list.
QDateTime startedAt(const QJsonValue &event)
{
    return QDateTime::fromString(event.toObject().value(QStringLiteral("started_at")).toString(), Qt::ISODateWithMs);
}

Reply unauthorised()
{
    return Reply::error(401, QStringLiteral("Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."));
}

// Two incidents the server already holds for the sample restaurant's other panel.
QJsonArray sampleEvents()
{
    QJsonArray events;
    // The duration fits the two times: 09:12:04.118 to 09:14:36.402 is 152.284 seconds, kept as
    // 152.
    events.append(QJsonObject{
        {QStringLiteral("incident_id"), QStringLiteral("incident-1765700000000000-a1b2c3d4e5f6")},
        {QStringLiteral("device_id"), QStringLiteral("device-1765000000000000-0a0b0c0d0e0f")},
        {QStringLiteral("app_version"), QStringLiteral("1.0.0+1")},
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("os_version"), QStringLiteral("Windows 11 Pro 23H2")},
        {QStringLiteral("started_at"), QStringLiteral("2026-12-14T09:12:04.118Z")},
        {QStringLiteral("ended_at"), QStringLiteral("2026-12-14T09:14:36.402Z")},
        {QStringLiteral("duration_seconds"), 152},
        {QStringLiteral("initial_status"), QStringLiteral("device_offline")},
        {QStringLiteral("latest_status"), QStringLiteral("connected")},
        {QStringLiteral("first_http_status"), QJsonValue()},
        {QStringLiteral("last_http_status"), 200},
        {QStringLiteral("first_latency_ms"), 5012},
        {QStringLiteral("last_latency_ms"), 88},
        {QStringLiteral("error_type"), QStringLiteral("socket")},
        {QStringLiteral("error_message"), QStringLiteral("Host unreachable")},
        {QStringLiteral("internet_available"), false},
        {QStringLiteral("recovery_cf_ray"), QJsonValue()},
        {QStringLiteral("client_timezone"), QStringLiteral("Europe/Istanbul")},
        {QStringLiteral("reported_ip"), QStringLiteral("85.105.12.34")},
    });
    return events;
}

} // namespace

// Finds the log by object name among the server's direct children and creates it on the first
// call. The sample data goes in only at creation, so later calls return the log with everything
// posted since.
StandinConnectivityLog &standinConnectivityLog(StandinServer &server)
{
    auto *log = server.findChild<StandinConnectivityLog *>(QStringLiteral("standinConnectivityLog"),
                                                           Qt::FindDirectChildrenOnly);
    if (!log) {
        log = new StandinConnectivityLog(&server);
        log->setObjectName(QStringLiteral("standinConnectivityLog"));
        log->events = sampleEvents();
    }
    return *log;
}

// The handlers hold a plain pointer to the log, which works because the log is a child of the
// server. One log serves all callers: a bearer token must be present, but no account is looked up
// from it.
void registerDiagnosticsRoutes(StandinServer &server)
{
    StandinConnectivityLog *log = &standinConnectivityLog(server);

    server.route("GET", QStringLiteral("diagnostics/connectivity"), [log](const Request &request) {
        if (request.bearerToken().isEmpty())
            return unauthorised();
        bool ok = false;
        // An absent, non-numeric, zero or negative limit falls back to 50.
        int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit <= 0)
            limit = 50;
        // Sorts a copy, because the stored array has to stay in the order of first receipt. The
        // limit is applied after sorting: with three incidents and a limit of 2, the oldest is
        // dropped.
        QList<QJsonValue> sorted(log->events.begin(), log->events.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const QJsonValue &a, const QJsonValue &b) { return startedAt(a) > startedAt(b); });
        QJsonArray events;
        for (qsizetype i = 0; i < sorted.size() && i < limit; ++i)
            events.append(sorted.at(i));
        return Reply::ok(QJsonObject{{QStringLiteral("events"), events}});
    });

    server.route("POST", QStringLiteral("diagnostics/connectivity"), [log](const Request &request) {
        if (request.bearerToken().isEmpty())
            return unauthorised();
        const QJsonValue events = request.json().value(QStringLiteral("events"));
        if (!events.isArray())
            return Reply::error(422, QStringLiteral("events alanı zorunludur."));
        // Checks every entry before storing one, so a bad entry rejects the batch and leaves the
        // log untouched.
        for (const QJsonValue &event : events.toArray()) {
            if (!event.isObject() || !event.toObject().value(QStringLiteral("incident_id")).isString())
                return Reply::error(422, QStringLiteral("Geçersiz bağlantı kaydı."));
        }
        log->postBodies.append(request.body);
        int accepted = 0;
        for (const QJsonValue &value : events.toArray()) {
            QJsonObject event = value.toObject();
            // Overwrites whatever address the client sent in this field.
            event.insert(QStringLiteral("reported_ip"), QStringLiteral("127.0.0.1"));
            const QString id = event.value(QStringLiteral("incident_id")).toString();
            bool replaced = false;
            // A known id is replaced in place and keeps its position. An id repeated within one
            // batch ends up with its last entry, yet each occurrence counts as accepted.
            for (qsizetype i = 0; i < log->events.size(); ++i) {
                if (log->events.at(i).toObject().value(QStringLiteral("incident_id")).toString() == id) {
                    log->events.replace(i, event);
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                log->events.append(event);
            ++accepted;
        }
        return Reply::ok(QJsonObject{{QStringLiteral("accepted"), accepted}});
    });
}

} // namespace velnora::standin
