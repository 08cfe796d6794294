#pragma once

#include <QCoroTask>
#include <QList>
#include <QtGlobal>

namespace velnora {

// What the dashboard uses of the offline-first tickets repository: the replay of the offline
// queue and the fetch of the data needed for working offline.
class OfflineFirstTicketsRepository {
public:
    virtual ~OfflineFirstTicketsRepository() = default;

    // Replays the queued ticket operations of the active scope; returns how many were replayed.
    // Throws the ApiException of an operation the server refused.
    virtual QCoro::Task<int> syncPending() = 0;
    // Fetches each table's ticket, then the closed tickets and the last seven days' report.
    virtual QCoro::Task<void> prepareOfflineData(QList<qint64> tableIds) = 0;
};

} // namespace velnora
