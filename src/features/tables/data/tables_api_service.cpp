/*
 * Turns table operations into REST requests and reads the table list out of the "data" object of
 * the answer. Bodies are built as OrderedJson, which keeps the keys as inserted. The writing calls
 * await the request but drop its answer, so a caller that needs the new state has to call list
 * again.
 */
#include "features/tables/data/tables_api_service.h"

#include "core/json/strict_json.h"
#include "core/network/api_client.h"

namespace velnora {

using namespace Qt::StringLiterals;

QCoro::Task<QList<RestaurantTable>> TablesApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"tables"_s, token, false);
    const QJsonObject data = requiredObject(answer, "data"_L1);
    // A missing or null "tables" is not an array either, so it raises an error instead of passing
    // for a restaurant without tables.
    if (!data.value("tables"_L1).isArray())
        throw JsonFormatError("expected an array at tables");
    co_return recordList<RestaurantTable>(data, "tables"_L1);
}

QCoro::Task<void> TablesApiService::save(qint64 capacity, std::optional<qint64> id, QString name, QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"name"_s, QJsonValue(name));
    body.insert(u"capacity"_s, QJsonValue(capacity));
    if (id)
        co_await client_.putOrdered(u"tables/"_s + QString::number(*id), std::move(body), token);
    else
        co_await client_.postOrdered(u"tables"_s, token, std::move(body));
}

QCoro::Task<void> TablesApiService::remove(qint64 id, QString token)
{
    co_await client_.deleteRequest(u"tables/"_s + QString::number(id), token);
}

QCoro::Task<void> TablesApiService::reorder(QList<qint64> ids, QString token)
{
    OrderedJson array = OrderedJson::array();
    for (qint64 id : ids)
        array.append(QJsonValue(id));
    // The ids 3, 1, 2 become {"ids":[3,1,2]}.
    OrderedJson body = OrderedJson::object();
    body.insert(u"ids"_s, std::move(array));
    co_await client_.putOrdered(u"tables/order"_s, std::move(body), token);
}

} // namespace velnora
