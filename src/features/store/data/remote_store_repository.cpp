/*
 * Puts the session's access token in front of each store request: the token is awaited first, and
 * if that throws, no request is sent and the exception reaches the caller.
 */
#include "features/store/data/remote_store_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/store/data/store_api_service.h"

namespace velnora {

QCoro::Task<QList<StorePlatform>> RemoteStoreRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

QCoro::Task<StorePlatform> RemoteStoreRepository::updateStatus(int storeId, QString status,
                                                               std::optional<int> busyMinutes)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.updateStatus(token, storeId, status, busyMinutes);
}

} // namespace velnora
