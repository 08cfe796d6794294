/*
 * Separates what callers can do with products from how it is done: an abstract class lists the
 * operations, and its implementation adds the session token and calls the API service. Work is
 * returned as tasks, so results and exceptions reach the caller when it awaits them.
 */
#pragma once

#include "features/products/domain/catalog_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

// Only references to these two are stored, so their full definitions are needed in the source file
// alone.
class AuthRepository;
class ProductsApiService;

// The products of the signed-in business.
class ProductsRepository {
public:
    // Needed so that deleting through a base pointer also runs the derived destructor.
    virtual ~ProductsRepository() = default;

    virtual QCoro::Task<ProductsSnapshot> list() = 0;
    // A result of none is not a failed request: the call went through, but its answer held no
    // readable record. Failures arrive as exceptions instead.
    virtual QCoro::Task<std::optional<ProductItem>> create(qint64 categoryId, QString title, QString description,
                                                           double price, bool isActive, QList<qint64> optionCategoryIds,
                                                           std::optional<QByteArray> imageBytes) = 0;
    // The fields are all sent again, not just the changed ones, so current values must be passed
    // for those that stay. imageBytes is the exception: none leaves the image out of the request.
    virtual QCoro::Task<std::optional<ProductItem>> update(qint64 id, qint64 categoryId, QString title,
                                                           QString description, double price, bool isActive,
                                                           QList<qint64> optionCategoryIds,
                                                           std::optional<QByteArray> imageBytes) = 0;
    virtual QCoro::Task<void> remove(qint64 id) = 0;
    virtual QCoro::Task<void> reorder(QList<qint64> ids) = 0;
};

// Each operation takes the session's token first (no token: the 401 ApiException, nothing sent),
// then passes the service's result or failure through unchanged.
class RemoteProductsRepository : public ProductsRepository {
public:
    // Stores references without taking ownership, so the service and the auth repository must live
    // longer than this object and its running tasks.
    RemoteProductsRepository(ProductsApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<ProductsSnapshot> list() override;
    QCoro::Task<std::optional<ProductItem>> create(qint64 categoryId, QString title, QString description, double price,
                                                   bool isActive, QList<qint64> optionCategoryIds,
                                                   std::optional<QByteArray> imageBytes) override;
    QCoro::Task<std::optional<ProductItem>> update(qint64 id, qint64 categoryId, QString title, QString description,
                                                   double price, bool isActive, QList<qint64> optionCategoryIds,
                                                   std::optional<QByteArray> imageBytes) override;
    QCoro::Task<void> remove(qint64 id) override;
    QCoro::Task<void> reorder(QList<qint64> ids) override;

private:
    ProductsApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
