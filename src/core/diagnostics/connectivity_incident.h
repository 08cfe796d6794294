#pragma once

#include "core/json/ordered_json.h"
#include "core/network/api_connection_probe.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velnora {

// The text an incident records for a status: "checking", "connected", "device_offline",
// "api_unavailable".
QString connectivityStatusText(ApiConnectionStatus status);

// Panel timestamps as sent and stored: UTC, "yyyy-MM-ddTHH:mm:ss.mmm" (+ microseconds when not
// zero) and "Z".
QString formatIncidentTimestamp(const QDateTime &time, int microseconds = 0);

// One stretch of time in which the connection monitor's probes did not report connected.
struct ConnectivityIncident {
    QString incidentId;
    QString deviceId;
    QString appVersion;
    QString platform;
    QString osVersion;
    QDateTime startedAt; // UTC
    std::optional<QDateTime> endedAt;
    QString initialStatus;
    QString latestStatus;
    std::optional<int> firstHttpStatus;
    std::optional<int> lastHttpStatus;
    qint64 firstLatencyMilliseconds = 0;
    qint64 lastLatencyMilliseconds = 0;
    std::optional<QString> errorType;
    std::optional<QString> errorMessage;
    std::optional<bool> internetAvailable;
    std::optional<QString> recoveryCfRay;
    std::optional<QString> reportedIp;
    bool synced = false;

    // An absent value keeps the old one; none of these can be cleared this way.
    struct Changes {
        std::optional<QDateTime> endedAt = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<QString> errorType = std::nullopt;
        std::optional<bool> internetAvailable = std::nullopt;
        std::optional<int> lastHttpStatus = std::nullopt;
        std::optional<qint64> lastLatencyMilliseconds = std::nullopt;
        std::optional<QString> latestStatus = std::nullopt;
        std::optional<QString> recoveryCfRay = std::nullopt;
        std::optional<bool> synced = std::nullopt;
    };
    ConnectivityIncident copyWith(const Changes &changes) const;

    // The incident a failing probe opens.
    static ConnectivityIncident openedBy(const ApiConnectionProbe &probe, QString incidentId, QString deviceId,
                                         QString appVersion, QString osVersion);
    // A further failing probe.
    ConnectivityIncident updateFromProbe(const ApiConnectionProbe &probe) const;
    // The first connected probe.
    ConnectivityIncident close(const ApiConnectionProbe &probe) const;

    // Whole seconds from the start to the end (or to `now` while open), within 0 .. 2^31-1.
    int durationSeconds(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // The upload form, keys in their fixed order.
    OrderedJson toApiJson(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // The file form: the upload form, "synced" and, when set, "reported_ip".
    OrderedJson toLocalJson(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // Reads the file form; a value of the wrong kind throws std::invalid_argument.
    static ConnectivityIncident fromLocalJson(const QJsonObject &json);
    // An incident listed by the server: read as the file form, marked synced.
    static ConnectivityIncident fromApiJson(const QJsonObject &json);
};

// The operating system's version text recorded with new incidents.
QString currentOsVersionText();
// The operating system's name of the local time zone.
QString currentTimeZoneName();

} // namespace velnora
