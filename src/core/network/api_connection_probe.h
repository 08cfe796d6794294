#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velnora {

// The outcome of the connection monitor, in this order.
enum class ApiConnectionStatus {
    checking,       // no probe recorded yet; never set again afterwards
    connected,      // the health answer said the API and its database are ready
    deviceOffline,  // the health request failed and the public host could not be looked up
    apiUnavailable, // every other outcome
};

// The record of one health probe.
struct ApiConnectionProbe {
    QDateTime checkedAt; // UTC
    ApiConnectionStatus status = ApiConnectionStatus::apiUnavailable;
    qint64 latencyMs = 0;
    std::optional<int> httpStatus;
    std::optional<QString> errorType;
    std::optional<QString> errorMessage;
    bool internetAvailable = false;
    std::optional<QString> cfRay;
};

} // namespace velnora
