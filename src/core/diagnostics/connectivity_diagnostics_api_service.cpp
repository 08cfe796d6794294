/*
 * Reads and uploads connectivity incidents through the API client. An answer of an unexpected
 * shape counts as empty or is skipped in part, while a failure thrown by the request itself passes
 * to the awaiting caller.
 */
#include "core/diagnostics/connectivity_diagnostics_api_service.h"

#include "core/network/api_client.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace velnora {

QCoro::Task<QList<ConnectivityIncident>> ConnectivityDiagnosticsApiService::recent(QString token)
{
    const QString path = u"diagnostics/connectivity?limit=200"_s;
    const QJsonObject answer = co_await client_.get(path, token);
    QList<ConnectivityIncident> incidents;
    const QJsonValue data = answer.value(u"data"_s);
    // A missing or mistyped data object gives an empty list, not a failure, and so does a missing
    // events array below.
    if (!data.isObject())
        co_return incidents;
    const QJsonValue events = data.toObject().value(u"events"_s);
    if (!events.isArray())
        co_return incidents;
    for (const QJsonValue &event : events.toArray()) {
        if (event.isObject())
            incidents.append(ConnectivityIncident::fromApiJson(event.toObject()));
    }
    co_return incidents;
}

QCoro::Task<void> ConnectivityDiagnosticsApiService::submit(QString token, QList<ConnectivityIncident> incidents)
{
    if (incidents.isEmpty())
        co_return;
    // Taken once, so that all incidents of one upload are written against the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    OrderedJson events = OrderedJson::array();
    for (const ConnectivityIncident &incident : incidents)
        events.append(incident.toApiJson(now));
    OrderedJson body = OrderedJson::object();
    body.insert(u"events"_s, std::move(events));
    const QString path = u"diagnostics/connectivity"_s;
    co_await client_.postOrdered(path, token, std::move(body));
}

} // namespace velnora
