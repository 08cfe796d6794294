#pragma once

#include "features/products/domain/catalog_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// The product categories resource. A create or update gives none when the server's 2xx answer
// carries no readable record.
class CategoriesApiService {
public:
    explicit CategoriesApiService(ApiClient &client) : client_(client) {}

    QCoro::Task<QList<ProductCategory>> list(QString token);
    QCoro::Task<std::optional<ProductCategory>> create(QString title, qint64 rank, bool isActive, QString token);
    QCoro::Task<std::optional<ProductCategory>> update(qint64 id, QString title, qint64 rank, bool isActive,
                                                       QString token);
    QCoro::Task<void> remove(qint64 id, QString token);
    QCoro::Task<void> reorder(QList<qint64> ids, QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
