/*
 * Runs category operations under the current session: a token is awaited afresh for each call and
 * goes last in the arguments of the matching service method. The class keeps neither tokens nor
 * records between calls.
 */
#include "features/products/data/remote_categories_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/products/data/categories_api_service.h"

namespace velnora {

QCoro::Task<QList<ProductCategory>> RemoteCategoriesRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

// The arguments live by value in the coroutine frame, since they are used only after the token
// wait, when the caller's own variables may be gone.
QCoro::Task<std::optional<ProductCategory>> RemoteCategoriesRepository::create(QString title, qint64 rank,
                                                                               bool isActive)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.create(title, rank, isActive, token);
}

QCoro::Task<std::optional<ProductCategory>> RemoteCategoriesRepository::update(qint64 id, QString title, qint64 rank,
                                                                               bool isActive)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.update(id, title, rank, isActive, token);
}

QCoro::Task<void> RemoteCategoriesRepository::remove(qint64 id)
{
    const QString token = co_await requireAccessToken(auth_);
    // Awaited rather than merely started, so the returned task ends after the delete does and
    // carries its exception.
    co_await api_.remove(id, token);
}

QCoro::Task<void> RemoteCategoriesRepository::reorder(QList<qint64> ids)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.reorder(ids, token);
}

} // namespace velnora
