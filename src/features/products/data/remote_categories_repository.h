#pragma once

#include "features/products/domain/catalog_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class AuthRepository;
class CategoriesApiService;

// The product categories of the signed-in business.
class CategoriesRepository {
public:
    virtual ~CategoriesRepository() = default;

    virtual QCoro::Task<QList<ProductCategory>> list() = 0;
    virtual QCoro::Task<std::optional<ProductCategory>> create(QString title, qint64 rank, bool isActive) = 0;
    virtual QCoro::Task<std::optional<ProductCategory>> update(qint64 id, QString title, qint64 rank,
                                                               bool isActive) = 0;
    virtual QCoro::Task<void> remove(qint64 id) = 0;
    virtual QCoro::Task<void> reorder(QList<qint64> ids) = 0;
};

// Each operation takes the session's token first (no token: the 401 ApiException, nothing sent),
// then passes the service's result or failure through unchanged.
class RemoteCategoriesRepository : public CategoriesRepository {
public:
    RemoteCategoriesRepository(CategoriesApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<QList<ProductCategory>> list() override;
    QCoro::Task<std::optional<ProductCategory>> create(QString title, qint64 rank, bool isActive) override;
    QCoro::Task<std::optional<ProductCategory>> update(qint64 id, QString title, qint64 rank, bool isActive) override;
    QCoro::Task<void> remove(qint64 id) override;
    QCoro::Task<void> reorder(QList<qint64> ids) override;

private:
    CategoriesApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
