/*
 * Stands in for the tables repository: each call is recorded, waits at a gate and then throws the
 * failure set for it or finishes. Reads and changes have separate gates and failures, so a test
 * can hold or fail one kind alone. Changes are only logged and leave `tables` as it is, so the
 * test sets the next list itself.
 */
#pragma once

#include "../dashboard/gate.h"

#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tables_repository.h"

#include <QStringList>

namespace velnora::test {

using namespace Qt::StringLiterals;

// A repository whose list the test holds and answers.
class FakeTablesRepository : public OfflineFirstTablesRepository {
public:
    QCoro::Task<QList<RestaurantTable>> list() override
    {
        ++lists;
        co_await listGate.pass();
        if (listFailure)
            throw *listFailure;
        QList<RestaurantTable> copy = tables; // co_return would move the member out
        co_return copy;
    }
    QCoro::Task<void> save(qint64 capacity, std::optional<qint64> id, QString name) override
    {
        // Logged before the gate, so a test sees the call while it is held; the failure is looked
        // at afterwards and can still be set meanwhile.
        calls << u"save %1 %2 %3"_s.arg(capacity).arg(id ? QString::number(*id) : u"-"_s, name);
        co_await saveGate.pass();
        if (saveFailure)
            throw *saveFailure;
    }
    QCoro::Task<void> remove(qint64 id) override
    {
        calls << u"remove %1"_s.arg(id);
        co_await saveGate.pass();
        if (saveFailure)
            throw *saveFailure;
    }
    QCoro::Task<void> reorder(QList<qint64> ids) override
    {
        QStringList text;
        for (qint64 id : ids)
            text << QString::number(id);
        calls << u"reorder "_s + text.join(u',');
        co_await saveGate.pass();
        if (saveFailure)
            throw *saveFailure;
    }

    int lists = 0;
    QStringList calls;
    Gate listGate;
    Gate saveGate;
    QList<RestaurantTable> tables;
    std::optional<ApiException> listFailure;
    std::optional<ApiException> saveFailure;
};

inline RestaurantTable named(qint64 id, const QString &name)
{
    RestaurantTable table;
    table.id = id;
    table.name = name;
    return table;
}

} // namespace velnora::test
