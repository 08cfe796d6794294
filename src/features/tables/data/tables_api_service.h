#pragma once

#include "features/tables/domain/restaurant_table.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// The tables resources of the REST interface; each call takes the bearer token.
class TablesApiService {
public:
    explicit TablesApiService(ApiClient &client) : client_(client) {}

    // GET "tables" without the read cache: the offline-first repository keeps its own copy.
    QCoro::Task<QList<RestaurantTable>> list(QString token);
    // POST "tables" without an id, PUT "tables/{id}" with one; body "name", then "capacity".
    QCoro::Task<void> save(qint64 capacity, std::optional<qint64> id, QString name, QString token);
    QCoro::Task<void> remove(qint64 id, QString token);
    // PUT "tables/order" with the ids in the new order.
    QCoro::Task<void> reorder(QList<qint64> ids, QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
