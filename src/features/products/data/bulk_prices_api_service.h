#pragma once

#include "features/products/domain/catalog_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// The product × variant price grid. A save gives none when the server's 2xx answer carries no
// readable grid (the prices are stored all the same).
class BulkPricesApiService {
public:
    explicit BulkPricesApiService(ApiClient &client) : client_(client) {}

    QCoro::Task<BulkPricesSnapshot> list(QString token);
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry> entries, QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
