#pragma once

#include "core/async/lifetime.h"
#include "core/storage/local_database.h"

#include "features/tables/domain/restaurant_table.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

class RemoteTablesRepository;

// The table list of the rest of the panel: from the server, or on a connection failure from the
// active scope's cache entry "tables:models"; changes are online only.
class OfflineFirstTablesRepository {
public:
    static inline const QString cacheKey = QStringLiteral("tables:models");

    OfflineFirstTablesRepository(RemoteTablesRepository &remote, LocalDatabase &database)
        : remote_(&remote), database_(&database)
    {
    }
    virtual ~OfflineFirstTablesRepository() = default;

    // Caches a fresh list in the active scope. A connection failure is answered from the cache
    // when there is a scope and an entry; everything else passes on. A malformed entry throws
    // JsonFormatError.
    virtual QCoro::Task<QList<RestaurantTable>> list();
    virtual QCoro::Task<void> save(qint64 capacity, std::optional<qint64> id, QString name);
    virtual QCoro::Task<void> remove(qint64 id);
    virtual QCoro::Task<void> reorder(QList<qint64> ids);

    // Rewrites that table's ticket state in the cached list; never creates the entry.
    virtual QCoro::Task<void> updateTicketState(qint64 tableId, std::optional<qint64> openOrderId,
                                                qint64 personCount, double total);

    // Another cache entry of the active scope (JSON text of one object, stored unchanged).
    struct CacheText {
        QString key;
        QByteArray text;
        // Statements of the same change, run first in the same transaction (none: nothing).
        std::function<void(LocalDatabase::Transaction &)> first{};
    };
    // The same, with `alongside` stored in the active scope in the same transaction (before the
    // list is read, and kept when the list entry turns out malformed); `alongside.first` runs
    // before anything else of it, also without an active scope.
    virtual QCoro::Task<void> updateTicketState(qint64 tableId, std::optional<qint64> openOrderId,
                                                qint64 personCount, double total, CacheText alongside);

protected:
    OfflineFirstTablesRepository() = default; // fakes

private:
    QCoro::Task<void> rewriteTicketState(qint64 tableId, std::optional<qint64> openOrderId, qint64 personCount,
                                         double total, std::optional<CacheText> alongside);

    RemoteTablesRepository *remote_ = nullptr;
    LocalDatabase *database_ = nullptr;
    Lifetime lifetime_; // last: ends first, so no step resumes on a destroyed repository
};

} // namespace velnora
