/*
 * Connects variant operations to the signed-in session. Each one awaits a token, then awaits
 * exactly one service call with that token as its last argument, and holds no state of its own
 * between calls.
 */
#include "features/products/data/remote_variants_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/products/data/variants_api_service.h"

namespace velnora {

QCoro::Task<QList<ProductVariant>> RemoteVariantsRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

// title is a copy held by the coroutine, so it remains valid while the token is being awaited.
QCoro::Task<std::optional<ProductVariant>> RemoteVariantsRepository::create(qint64 categoryId, QString title,
                                                                            bool isActive)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.create(categoryId, title, isActive, token);
}

QCoro::Task<std::optional<ProductVariant>> RemoteVariantsRepository::update(qint64 id, qint64 categoryId, QString title,
                                                                            bool isActive)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.update(id, categoryId, title, isActive, token);
}

QCoro::Task<void> RemoteVariantsRepository::remove(qint64 id)
{
    const QString token = co_await requireAccessToken(auth_);
    // There is no result to return, but the wait still matters: it delays completion until the
    // delete is done and lets its exception through.
    co_await api_.remove(id, token);
}

QCoro::Task<void> RemoteVariantsRepository::reorder(QList<qint64> ids)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.reorder(ids, token);
}

} // namespace velnora
