/*
 * Carries product calls from the repository interface to the API service and adds the session
 * token on the way. Each method first awaits the token and then makes one service call. Since api_
 * is read through the object after that wait, the repository itself must stay alive until the
 * returned task ends.
 */
#include "features/products/data/remote_products_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/products/data/products_api_service.h"

namespace velnora {

QCoro::Task<ProductsSnapshot> RemoteProductsRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

// Everything is taken by value, image bytes included, because it is used after the token wait; a
// reference could by then point at something the caller has released.
QCoro::Task<std::optional<ProductItem>> RemoteProductsRepository::create(qint64 categoryId, QString title,
                                                                         QString description, double price,
                                                                         bool isActive, QList<qint64> optionCategoryIds,
                                                                         std::optional<QByteArray> imageBytes)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.create(categoryId, title, description, price, isActive, optionCategoryIds, imageBytes,
                                   token);
}

QCoro::Task<std::optional<ProductItem>> RemoteProductsRepository::update(qint64 id, qint64 categoryId, QString title,
                                                                         QString description, double price,
                                                                         bool isActive, QList<qint64> optionCategoryIds,
                                                                         std::optional<QByteArray> imageBytes)
{
    const QString token = co_await requireAccessToken(auth_);
    // imageBytes goes on unchanged, so none still means a request without an image key.
    co_return co_await api_.update(id, categoryId, title, description, price, isActive, optionCategoryIds, imageBytes,
                                   token);
}

QCoro::Task<void> RemoteProductsRepository::remove(qint64 id)
{
    const QString token = co_await requireAccessToken(auth_);
    // A failed delete comes out of this co_await as an exception and ends the coroutine, so normal
    // completion means that the service call returned without one.
    co_await api_.remove(id, token);
}

QCoro::Task<void> RemoteProductsRepository::reorder(QList<qint64> ids)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.reorder(ids, token);
}

} // namespace velnora
