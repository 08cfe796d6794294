#pragma once

#include "features/store/domain/store_platform.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// The two store resources of the REST API.
class StoreApiService {
public:
    static inline const QString statusOpen = QStringLiteral("OPEN");
    static inline const QString statusClosed = QStringLiteral("CLOSED");
    static inline const QString statusBusy = QStringLiteral("BUSY");

    explicit StoreApiService(ApiClient &client) : client_(client) {}

    // GET "stores" (read cache allowed); the answer's data.platforms.
    QCoro::Task<QList<StorePlatform>> list(QString token);
    // PUT "stores/<id>/status" with {"status"[, "busy_minutes"]} in that order; data.platform.
    QCoro::Task<StorePlatform> updateStatus(QString token, int storeId, QString status,
                                            std::optional<int> busyMinutes);

private:
    ApiClient &client_;
};

} // namespace velnora
