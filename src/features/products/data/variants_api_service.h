#pragma once

#include "features/products/domain/catalog_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// The variants resource. A create or update gives none when the server's 2xx answer carries no
// readable record.
class VariantsApiService {
public:
    explicit VariantsApiService(ApiClient &client) : client_(client) {}

    QCoro::Task<QList<ProductVariant>> list(QString token);
    QCoro::Task<std::optional<ProductVariant>> create(qint64 categoryId, QString title, bool isActive, QString token);
    QCoro::Task<std::optional<ProductVariant>> update(qint64 id, qint64 categoryId, QString title, bool isActive,
                                                      QString token);
    QCoro::Task<void> remove(qint64 id, QString token);
    QCoro::Task<void> reorder(QList<qint64> ids, QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
