/*
 * Each call awaits requireAccessToken on the stored provider and then forwards its arguments with
 * that token to the API service, so a failure in either step reaches whoever awaits the call.
 */
#include "features/tables/data/remote_tables_repository.h"

#include "features/tables/data/tables_api_service.h"

namespace velnora {

QCoro::Task<QList<RestaurantTable>> RemoteTablesRepository::list()
{
    const QString token = co_await requireAccessToken(accessToken_);
    co_return co_await api_.list(token);
}

QCoro::Task<void> RemoteTablesRepository::save(qint64 capacity, std::optional<qint64> id, QString name)
{
    const QString token = co_await requireAccessToken(accessToken_);
    // name is a by-value parameter, so it lives in the coroutine frame across the token await.
    co_await api_.save(capacity, id, std::move(name), token);
}

QCoro::Task<void> RemoteTablesRepository::remove(qint64 id)
{
    const QString token = co_await requireAccessToken(accessToken_);
    co_await api_.remove(id, token);
}

QCoro::Task<void> RemoteTablesRepository::reorder(QList<qint64> ids)
{
    const QString token = co_await requireAccessToken(accessToken_);
    co_await api_.reorder(std::move(ids), token);
}

} // namespace velnora
