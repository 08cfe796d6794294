#include "features/tables/data/offline_first_tables_repository.h"

#include "core/json/strict_json.h"
#include "core/network/api_exception.h"
#include "core/storage/local_database.h"
#include "features/tables/data/remote_tables_repository.h"

#include <QJsonArray>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// {"tables": [...]}, each table's fields in their documented order.
QByteArray entryOf(const QList<RestaurantTable> &tables)
{
    OrderedJson list = OrderedJson::array();
    for (const RestaurantTable &table : tables)
        list.append(table.toOrderedJson());
    OrderedJson entry = OrderedJson::object();
    entry.insert(u"tables"_s, std::move(list));
    return entry.toJson();
}

} // namespace

QCoro::Task<QList<RestaurantTable>> OfflineFirstTablesRepository::list()
{
    LocalDatabase &database = *database_;
    const std::optional<qint64> scope = co_await lifetime_.guard(database.activeScope());
    std::optional<ApiException> failure;
    try {
        QList<RestaurantTable> tables = co_await lifetime_.guard(remote_->list());
        if (scope)
            co_await lifetime_.guard(database.putCacheText(*scope, cacheKey, entryOf(tables)));
        co_return tables;
    } catch (const ApiException &error) {
        if (!error.allowsLocalData() || !scope)
            throw;
        failure = error;
    }
    const std::optional<QJsonObject> entry = co_await lifetime_.guard(database.readCache(*scope, cacheKey));
    if (!entry || !entry->value("tables"_L1).isArray())
        throw *failure;
    co_return recordList<RestaurantTable>(*entry, "tables"_L1);
}

QCoro::Task<void> OfflineFirstTablesRepository::save(qint64 capacity, std::optional<qint64> id, QString name)
{
    return remote_->save(capacity, id, std::move(name));
}

QCoro::Task<void> OfflineFirstTablesRepository::remove(qint64 id)
{
    return remote_->remove(id);
}

QCoro::Task<void> OfflineFirstTablesRepository::reorder(QList<qint64> ids)
{
    return remote_->reorder(std::move(ids));
}

QCoro::Task<void> OfflineFirstTablesRepository::updateTicketState(qint64 tableId, std::optional<qint64> openOrderId,
                                                                  qint64 personCount, double total)
{
    LocalDatabase &database = *database_;
    const std::optional<qint64> scope = co_await lifetime_.guard(database.activeScope());
    if (!scope)
        co_return;
    const std::optional<QJsonObject> entry = co_await lifetime_.guard(database.readCache(*scope, cacheKey));
    if (!entry || !entry->value("tables"_L1).isArray())
        co_return;
    QList<RestaurantTable> tables = recordList<RestaurantTable>(*entry, "tables"_L1);
    for (RestaurantTable &table : tables) {
        if (table.id != tableId)
            continue;
        table = openOrderId ? table.copyWith(true, personCount, total, openOrderId)
                            : table.copyWith(false, 0, 0, std::nullopt, true);
    }
    co_await lifetime_.guard(database.putCacheText(*scope, cacheKey, entryOf(tables)));
}

} // namespace velnora
