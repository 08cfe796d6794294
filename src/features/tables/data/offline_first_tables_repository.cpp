/*
 * Reads the table list from the server and keeps a copy in the active scope's cache, which answers
 * when the server fails in a way that allows local data. Changes to the tables themselves are
 * passed to the server and leave that copy alone. Ticket changes take the other path: both
 * updateTicketState overloads meet in rewriteTicketState, which changes the cached list and can
 * store another cache entry and queue statements in the same transaction.
 */
#include "features/tables/data/offline_first_tables_repository.h"

#include "core/json/strict_json.h"
#include "core/network/api_exception.h"
#include "core/storage/local_database.h"
#include "features/tables/data/remote_tables_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <functional>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// {"tables": [...]}, each table's fields in their documented order.
QByteArray entryOf(const QList<RestaurantTable> &tables)
{
    // QJsonObject would sort the members by name, so the entry is built with OrderedJson.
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
    // Read before the request, so the answer is cached under the scope the list was asked for,
    // even when another one becomes active meanwhile.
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
        // Kept for later because a handler cannot contain co_await; past this block both the scope
        // and the failure are set.
        failure = error;
    }
    const std::optional<QJsonObject> entry = co_await lifetime_.guard(database.readCache(*scope, cacheKey));
    // Without a usable entry the caller gets the server's failure, not a cache error.
    if (!entry || !entry->value("tables"_L1).isArray())
        throw *failure;
    co_return recordList<RestaurantTable>(*entry, "tables"_L1);
}

QCoro::Task<void> OfflineFirstTablesRepository::save(qint64 capacity, std::optional<qint64> id, QString name)
{
    // Hands back the remote repository's own task; the cached list is not touched and shows the
    // change after the next successful list().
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
    return rewriteTicketState(tableId, openOrderId, personCount, total, std::nullopt);
}

QCoro::Task<void> OfflineFirstTablesRepository::updateTicketState(qint64 tableId, std::optional<qint64> openOrderId,
                                                                  qint64 personCount, double total,
                                                                  CacheText alongside)
{
    return rewriteTicketState(tableId, openOrderId, personCount, total, std::move(alongside));
}

QCoro::Task<void> OfflineFirstTablesRepository::rewriteTicketState(qint64 tableId, std::optional<qint64> openOrderId,
                                                                   qint64 personCount, double total,
                                                                   std::optional<CacheText> alongside)
{
    // Read, rewrite and store the list in one transaction on the database worker; a malformed
    // list is reported after the rest has been committed.
    auto malformed = std::make_shared<std::exception_ptr>();
    std::function<void(LocalDatabase::Transaction &)> work =
        [tableId, openOrderId, personCount, total, alongside = std::move(alongside),
         malformed](LocalDatabase::Transaction &statements) {
            if (alongside && alongside->first)
                alongside->first(statements);
            const std::optional<qint64> scope = statements.activeScope();
            // Ending the work early is no error here: the statements run so far stay part of the
            // transaction.
            if (!scope)
                return;
            if (alongside)
                statements.putCacheText(*scope, alongside->key, alongside->text);
            const std::optional<QByteArray> text = statements.cacheText(*scope, cacheKey);
            if (!text)
                return;
            const QJsonDocument document = QJsonDocument::fromJson(*text);
            if (!document.isObject() || !document.object().value("tables"_L1).isArray())
                return;
            QList<RestaurantTable> tables;
            try {
                tables = recordList<RestaurantTable>(document.object(), "tables"_L1);
            } catch (...) {
                *malformed = std::current_exception();
                return;
            }
            for (RestaurantTable &table : tables) {
                if (table.id != tableId)
                    continue;
                // Without an order the given person count and total are ignored and written as 0.
                table = openOrderId ? table.copyWith(true, personCount, total, openOrderId)
                                    : table.copyWith(false, 0, 0, std::nullopt, true);
            }
            // Written back even when no table has the id; the list then keeps its content.
            statements.putCacheText(*scope, cacheKey, entryOf(tables));
        };
    co_await lifetime_.guard(database_->transaction(std::move(work)));
    // Set on the worker through the shared pointer and read only after the transaction has been
    // awaited, so the two sides do not touch it at once.
    if (*malformed)
        std::rethrow_exception(*malformed);
}

} // namespace velnora
