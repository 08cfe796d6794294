/*
 * Offers variant operations as an abstract class, with an implementation that supplies the session
 * token and calls the API service. Code written against the abstract class can be given another
 * implementation without change.
 */
#pragma once

#include "features/products/domain/catalog_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class AuthRepository;
class VariantsApiService;

// The variants of the signed-in business.
class VariantsRepository {
public:
    // Allows an implementation to be deleted through the interface type.
    virtual ~VariantsRepository() = default;

    virtual QCoro::Task<QList<ProductVariant>> list() = 0;
    // None means that the answer had no readable record, which is different from a failure,
    // reported by exception.
    virtual QCoro::Task<std::optional<ProductVariant>> create(qint64 categoryId, QString title, bool isActive) = 0;
    // Category, title and active flag are all sent each time, so pass the current value of a field
    // that should stay.
    virtual QCoro::Task<std::optional<ProductVariant>> update(qint64 id, qint64 categoryId, QString title,
                                                              bool isActive) = 0;
    virtual QCoro::Task<void> remove(qint64 id) = 0;
    virtual QCoro::Task<void> reorder(QList<qint64> ids) = 0;
};

// Each operation takes the session's token first (no token: the 401 ApiException, nothing sent),
// then passes the service's result or failure through unchanged.
class RemoteVariantsRepository : public VariantsRepository {
public:
    // Both references are borrowed and must remain valid while the object or one of its tasks is
    // in use.
    RemoteVariantsRepository(VariantsApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<QList<ProductVariant>> list() override;
    QCoro::Task<std::optional<ProductVariant>> create(qint64 categoryId, QString title, bool isActive) override;
    QCoro::Task<std::optional<ProductVariant>> update(qint64 id, qint64 categoryId, QString title,
                                                      bool isActive) override;
    QCoro::Task<void> remove(qint64 id) override;
    QCoro::Task<void> reorder(QList<qint64> ids) override;

private:
    VariantsApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
