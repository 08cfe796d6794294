/*
 * Builds connectivity incidents from probes and converts them to and from JSON. openedBy starts an
 * incident, updateFromProbe carries it on and close ends it; the last two return changed copies
 * made by copyWith and leave the original as it was. The file form is the upload form with
 * additions, and server entries are read by the same reader as file entries. The reading helpers
 * differ in strictness: text and flags of the wrong kind throw, while unusable numbers and
 * timestamps count as absent.
 */
#include "core/diagnostics/connectivity_incident.h"

#include <QJsonValue>
#include <QSysInfo>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

// Reports the key, not the value, so the message does not carry stored content. It does not
// return, so the readers need no fallback after calling it.
[[noreturn]] void wrongKind(const QString &key)
{
    throw std::invalid_argument("connectivity incident: unexpected value kind at " + key.toStdString());
}

// Missing and null both give empty text, so the caller cannot tell them from a stored empty
// string.
QString textOrEmpty(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        wrongKind(key);
    return value.toString();
}

// The fallback stands in for a missing or null value only; a stored empty string is returned as it
// is.
QString textOr(const QJsonObject &json, const QString &key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        wrongKind(key);
    return value.toString();
}

// Keeps absence apart from empty text: null gives no value, while "" gives a value that holds an
// empty string.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongKind(key);
    return value.toString();
}

// Does not convert: 1 or "true" throws, unlike optionalInteger, which also accepts numbers written
// as text.
std::optional<bool> optionalBool(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        wrongKind(key);
    return value.toBool();
}

// An integer unchanged, another number truncated, decimal text parsed; anything else none.
std::optional<qint64> optionalInteger(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isDouble()) {
        // Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3.
        const double number = std::trunc(value.toDouble());
        // The bound lies just below 2^53, up to which a double holds every whole number exactly,
        // so the cast below neither rounds nor overflows.
        if (!std::isfinite(number) || std::abs(number) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        bool ok = false;
        // " 42 " gives 42, while "4.2" and empty text leave ok false and end as no value.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// Checks the range before narrowing, so 3000000000 gives no value instead of wrapping to some
// other int.
std::optional<int> optionalHttpStatus(const QJsonObject &json, const QString &key)
{
    const std::optional<qint64> value = optionalInteger(json, key);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// Text that parses as a date and time, in UTC; a time without a zone is local time.
std::optional<QDateTime> parseTimestamp(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    // Index 10 is the place right after "yyyy-MM-dd", so "2024-05-01 10:00:00" becomes
    // "2024-05-01T10:00:00". The size test comes first because at(10) needs an eleventh character.
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // "2024-05-01T10:00:00+02:00" comes out as 08:00 UTC, which keeps startedAt in UTC as the
    // struct requires.
    return parsed.toUTC();
}

OrderedJson optionalValue(const std::optional<QString> &value)
{
    return value ? OrderedJson(QJsonValue(*value)) : OrderedJson();
}

OrderedJson optionalValue(const std::optional<int> &value)
{
    return value ? OrderedJson(QJsonValue(*value)) : OrderedJson();
}

OrderedJson optionalValue(const std::optional<bool> &value)
{
    return value ? OrderedJson(QJsonValue(*value)) : OrderedJson();
}

} // namespace

QString connectivityStatusText(ApiConnectionStatus status)
{
    // Without a default case, compilers can warn when a new status is not handled here. The return
    // after the switch covers values outside the enumeration.
    switch (status) {
    case ApiConnectionStatus::checking:
        return u"checking"_s;
    case ApiConnectionStatus::connected:
        return u"connected"_s;
    case ApiConnectionStatus::deviceOffline:
        return u"device_offline"_s;
    case ApiConnectionStatus::apiUnavailable:
        return u"api_unavailable"_s;
    }
    return u"api_unavailable"_s;
}

QString formatIncidentTimestamp(const QDateTime &time, int microseconds)
{
    QString text = time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    // Only the three digits below the millisecond are appended, padded with zeros: a time ending
    // in .123 with 123456 microseconds gives ".123456", and with 5 gives ".123005".
    if (microseconds > 0)
        text += u"%1"_s.arg(microseconds % 1000, 3, 10, QLatin1Char('0'));
    return text + u'Z';
}

QString currentOsVersionText()
{
    return QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion();
}

QString currentTimeZoneName()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

// Fields that are optional themselves take over the whole optional, the others its content. As
// absence means "keep", a caller that must clear a field has to assign it on the copy, as close
// does.
ConnectivityIncident ConnectivityIncident::copyWith(const Changes &changes) const
{
    ConnectivityIncident copy = *this;
    if (changes.endedAt)
        copy.endedAt = changes.endedAt;
    if (changes.errorMessage)
        copy.errorMessage = changes.errorMessage;
    if (changes.errorType)
        copy.errorType = changes.errorType;
    if (changes.internetAvailable)
        copy.internetAvailable = changes.internetAvailable;
    if (changes.lastHttpStatus)
        copy.lastHttpStatus = changes.lastHttpStatus;
    if (changes.lastLatencyMilliseconds)
        copy.lastLatencyMilliseconds = *changes.lastLatencyMilliseconds;
    if (changes.latestStatus)
        copy.latestStatus = *changes.latestStatus;
    if (changes.recoveryCfRay)
        copy.recoveryCfRay = changes.recoveryCfRay;
    // Tests presence, not truth: a given false is applied, which close relies on to mark the
    // incident as not uploaded.
    if (changes.synced)
        copy.synced = *changes.synced;
    return copy;
}

// The first and last values start out equal, taken from the same probe. Later probes change only
// the last ones, so the first values keep describing how the incident began.
ConnectivityIncident ConnectivityIncident::openedBy(const ApiConnectionProbe &probe, QString incidentId,
                                                    QString deviceId, QString appVersion, QString osVersion)
{
    ConnectivityIncident incident;
    incident.incidentId = std::move(incidentId);
    incident.deviceId = std::move(deviceId);
    incident.appVersion = std::move(appVersion);
    incident.platform = u"windows"_s;
    incident.osVersion = std::move(osVersion);
    incident.startedAt = probe.checkedAt.toUTC();
    incident.initialStatus = connectivityStatusText(probe.status);
    incident.latestStatus = incident.initialStatus;
    incident.firstHttpStatus = probe.httpStatus;
    incident.lastHttpStatus = probe.httpStatus;
    incident.firstLatencyMilliseconds = probe.latencyMs;
    incident.lastLatencyMilliseconds = probe.latencyMs;
    incident.errorType = probe.errorType;
    incident.errorMessage = probe.errorMessage;
    incident.internetAvailable = probe.internetAvailable;
    incident.synced = false;
    return incident;
}

// Latency and status are replaced by each probe. An error text, error type, internet flag or HTTP
// status that the probe lacks keeps its earlier value: after a 503, a probe without a status still
// leaves 503.
ConnectivityIncident ConnectivityIncident::updateFromProbe(const ApiConnectionProbe &probe) const
{
    return copyWith({
        .errorMessage = probe.errorMessage,
        .errorType = probe.errorType,
        .internetAvailable = probe.internetAvailable,
        .lastHttpStatus = probe.httpStatus,
        .lastLatencyMilliseconds = probe.latencyMs,
        .latestStatus = connectivityStatusText(probe.status),
    });
}

// Records "connected" without looking at the probe's status, so the caller must pass a connected
// probe. The error fields and the internet flag are left alone and still describe the failure
// after the incident has closed.
ConnectivityIncident ConnectivityIncident::close(const ApiConnectionProbe &probe) const
{
    ConnectivityIncident closed = copyWith({
        .endedAt = probe.checkedAt.toUTC(),
        .lastLatencyMilliseconds = probe.latencyMs,
        .latestStatus = u"connected"_s,
        .recoveryCfRay = probe.cfRay,
        .synced = false,
    });
    // Assigned directly because copyWith would keep the old status if the probe has none; a 503
    // from the outage must not pass for the status of the recovery.
    closed.lastHttpStatus = probe.httpStatus;
    return closed;
}

int ConnectivityIncident::durationSeconds(const QDateTime &now) const
{
    const QDateTime end = endedAt ? *endedAt : now;
    const qint64 milliseconds = startedAt.msecsTo(end);
    // Integer division drops the rest: 1999 ms count as 1 second.
    const qint64 seconds = milliseconds / 1000;
    // A clock set back during the incident can put the end before the start; that counts as 0.
    if (seconds <= 0)
        return 0;
    // Clamped before the cast, since a larger count does not fit the int.
    if (seconds > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(seconds);
}

OrderedJson ConnectivityIncident::toApiJson(const QDateTime &now) const
{
    OrderedJson json = OrderedJson::object();
    json.insert(u"incident_id"_s, QJsonValue(incidentId));
    json.insert(u"device_id"_s, QJsonValue(deviceId));
    json.insert(u"app_version"_s, QJsonValue(appVersion));
    json.insert(u"platform"_s, QJsonValue(platform));
    json.insert(u"os_version"_s, QJsonValue(osVersion));
    json.insert(u"started_at"_s, QJsonValue(formatIncidentTimestamp(startedAt)));
    // The one key left out when there is no value; the other optional fields are inserted either
    // way.
    if (endedAt)
        json.insert(u"ended_at"_s, QJsonValue(formatIncidentTimestamp(*endedAt)));
    json.insert(u"duration_seconds"_s, QJsonValue(durationSeconds(now)));
    json.insert(u"initial_status"_s, QJsonValue(initialStatus));
    json.insert(u"latest_status"_s, QJsonValue(latestStatus));
    json.insert(u"first_http_status"_s, optionalValue(firstHttpStatus));
    json.insert(u"last_http_status"_s, optionalValue(lastHttpStatus));
    json.insert(u"first_latency_ms"_s, QJsonValue(firstLatencyMilliseconds));
    json.insert(u"last_latency_ms"_s, QJsonValue(lastLatencyMilliseconds));
    json.insert(u"error_type"_s, optionalValue(errorType));
    json.insert(u"error_message"_s, optionalValue(errorMessage));
    json.insert(u"internet_available"_s, optionalValue(internetAvailable));
    json.insert(u"recovery_cf_ray"_s, optionalValue(recoveryCfRay));
    // The zone in force when the JSON is made, not the one at the start of the incident.
    json.insert(u"client_timezone"_s, QJsonValue(currentTimeZoneName()));
    return json;
}

// Builds on the upload form, so a key added there also reaches the file. The duration and time
// zone are written too, but fromLocalJson does not read them; they are worked out anew at each
// write.
OrderedJson ConnectivityIncident::toLocalJson(const QDateTime &now) const
{
    OrderedJson json = toApiJson(now);
    json.insert(u"synced"_s, QJsonValue(synced));
    if (reportedIp)
        json.insert(u"reported_ip"_s, QJsonValue(*reportedIp));
    return json;
}

ConnectivityIncident ConnectivityIncident::fromLocalJson(const QJsonObject &json)
{
    ConnectivityIncident incident;
    incident.incidentId = textOrEmpty(json, u"incident_id"_s);
    incident.deviceId = textOrEmpty(json, u"device_id"_s);
    incident.appVersion = textOrEmpty(json, u"app_version"_s);
    incident.platform = textOrEmpty(json, u"platform"_s);
    incident.osVersion = textOrEmpty(json, u"os_version"_s);
    // A missing or unreadable start becomes the time of reading, so the duration then counts from
    // that moment.
    incident.startedAt = parseTimestamp(json.value(u"started_at"_s)).value_or(QDateTime::currentDateTimeUtc());
    // An unreadable end leaves the incident without one, as if still open.
    incident.endedAt = parseTimestamp(json.value(u"ended_at"_s));
    incident.initialStatus = textOr(json, u"initial_status"_s, u"api_unavailable"_s);
    incident.latestStatus = textOr(json, u"latest_status"_s, u"api_unavailable"_s);
    incident.firstHttpStatus = optionalHttpStatus(json, u"first_http_status"_s);
    incident.lastHttpStatus = optionalHttpStatus(json, u"last_http_status"_s);
    incident.firstLatencyMilliseconds = optionalInteger(json, u"first_latency_ms"_s).value_or(0);
    incident.lastLatencyMilliseconds = optionalInteger(json, u"last_latency_ms"_s).value_or(0);
    incident.errorType = optionalText(json, u"error_type"_s);
    incident.errorMessage = optionalText(json, u"error_message"_s);
    incident.internetAvailable = optionalBool(json, u"internet_available"_s);
    incident.recoveryCfRay = optionalText(json, u"recovery_cf_ray"_s);
    incident.reportedIp = optionalText(json, u"reported_ip"_s);
    const QJsonValue synced = json.value(u"synced"_s);
    // Anything but a true flag means not uploaded; unlike optionalBool, this does not throw on
    // other kinds.
    incident.synced = synced.isBool() && synced.toBool();
    return incident;
}

ConnectivityIncident ConnectivityIncident::fromApiJson(const QJsonObject &json)
{
    QJsonObject copy = json;
    // Replaces a "synced" value that may already be in the server's object, so the result is
    // marked synced either way.
    copy.insert(u"synced"_s, true);
    return fromLocalJson(copy);
}

} // namespace velnora
