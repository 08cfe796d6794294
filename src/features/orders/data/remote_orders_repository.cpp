/*
 * Puts the session in front of the order API: each method first awaits an access token, then
 * forwards its arguments with that token and passes the result on. If no token can be had, the
 * exception leaves the method before the API is touched. The token is asked for on every call and
 * not stored here, so a changed session takes effect with the next call.
 */
#include "features/orders/data/remote_orders_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/orders/data/orders_api_service.h"

namespace velnora {

QCoro::Task<QList<OrderPreview>> RemoteOrdersRepository::active()
{
    // The coroutine uses `api_` after this suspension, so the repository and both objects it
    // refers to must live until the task has finished.
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.active(token);
}

QCoro::Task<OrderEventBatch> RemoteOrdersRepository::events(qint64 afterId, bool bootstrap)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.events(afterId, bootstrap, token);
}

QCoro::Task<QList<OrderPreview>> RemoteOrdersRepository::history()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.history(token);
}

QCoro::Task<QList<OrderPreview>> RemoteOrdersRepository::returns()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.returns(token);
}

QCoro::Task<OrderStatusResult> RemoteOrdersRepository::updateStatus(qint64 orderId, int status, bool autoAccept)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.updateStatus(orderId, status, autoAccept, token);
}

QCoro::Task<void> RemoteOrdersRepository::markPrinted(qint64 orderId)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.markPrinted(orderId, token);
}

QCoro::Task<RejectionOptions> RemoteOrdersRepository::rejectionOptions(qint64 orderId)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.rejectionOptions(orderId, token);
}

QCoro::Task<void> RemoteOrdersRepository::reject(qint64 orderId, OrderRejection rejection)
{
    const QString token = co_await requireAccessToken(auth_);
    // The frame owns `rejection` and this is its last use, so it can be moved instead of copied.
    co_await api_.reject(orderId, std::move(rejection), token);
}

QCoro::Task<QList<OrderPreview>> RemoteOrdersRepository::tableOrders(qint64 tableId)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.tableOrders(tableId, token);
}

} // namespace velnora
