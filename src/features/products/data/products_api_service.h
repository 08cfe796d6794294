#pragma once

#include "features/products/domain/catalog_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// The products resource. A create or update gives none when the server's 2xx answer carries no
// readable record. "image_base64" is sent last and only with new image bytes.
class ProductsApiService {
public:
    explicit ProductsApiService(ApiClient &client) : client_(client) {}

    QCoro::Task<ProductsSnapshot> list(QString token);
    QCoro::Task<std::optional<ProductItem>> create(qint64 categoryId, QString title, QString description, double price,
                                                   bool isActive, QList<qint64> optionCategoryIds,
                                                   std::optional<QByteArray> imageBytes, QString token);
    QCoro::Task<std::optional<ProductItem>> update(qint64 id, qint64 categoryId, QString title, QString description,
                                                   double price, bool isActive, QList<qint64> optionCategoryIds,
                                                   std::optional<QByteArray> imageBytes, QString token);
    QCoro::Task<void> remove(qint64 id, QString token);
    QCoro::Task<void> reorder(QList<qint64> ids, QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
