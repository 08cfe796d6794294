#pragma once

#include "features/store/domain/store_platform.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

// The business's stores on its ordering channels.
class StoreRepository {
public:
    virtual ~StoreRepository() = default;

    virtual QCoro::Task<QList<StorePlatform>> list() = 0;
    virtual QCoro::Task<StorePlatform> updateStatus(int storeId, QString status, std::optional<int> busyMinutes) = 0;
};

} // namespace velnora
