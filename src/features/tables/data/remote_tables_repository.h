#pragma once

#include "features/auth/data/auth_repository.h"
#include "features/tables/domain/restaurant_table.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace velnora {

class TablesApiService;

// The tables resources with the session's bearer token; no token: the 401 ApiException of the
// token step, before any request.
class RemoteTablesRepository {
public:
    RemoteTablesRepository(TablesApiService &api, AccessTokenProvider accessToken)
        : api_(api), accessToken_(std::move(accessToken))
    {
    }

    QCoro::Task<QList<RestaurantTable>> list();
    QCoro::Task<void> save(qint64 capacity, std::optional<qint64> id, QString name);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<void> reorder(QList<qint64> ids);

private:
    TablesApiService &api_;
    AccessTokenProvider accessToken_;
};

} // namespace velnora
