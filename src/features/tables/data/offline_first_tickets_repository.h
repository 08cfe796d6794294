#pragma once

#include "core/async/lifetime.h"
#include "core/storage/local_database.h"

#include "features/tables/data/tickets_api_service.h"
#include "features/tables/domain/table_report.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velnora {

class ApiException;
class OfflineFirstTablesRepository;
class OrderedJson;
class RemoteTicketsRepository;
class TableChanges;

// True when both lists hold the same ids as many times each, in any order.
bool sameIds(const QList<qint64> &left, const QList<qint64> &right);

// The one ticket repository: every operation asks the server first; when it cannot be reached the
// operation is applied to the table's last snapshot and queued in the local database, to be
// replayed by syncPending. Every snapshot answered is kept in memory, in the scope's cache entry
// "ticket:<table id>" and as the table's state in the cached table list.
class OfflineFirstTicketsRepository {
public:
    // Microseconds since the Unix epoch (UTC).
    using MicrosecondClock = std::function<qint64()>;

    static QString cacheKey(qint64 tableId);

    // How long after the server is seen again a request that may have reached it can still
    // arrive: what the kernel holds of a given-up request is retransmitted at most this far
    // apart on Linux (TCP_RTO_MAX). The replay sends such an operation again only after it.
    static constexpr std::chrono::milliseconds lateRequestWindow{std::chrono::seconds(120)};

    // An empty clock reads std::chrono::system_clock. `lateRequests` replaces lateRequestWindow
    // (tests); zero sends at once.
    OfflineFirstTicketsRepository(LocalDatabase &database, RemoteTicketsRepository &remote,
                                  OfflineFirstTablesRepository &tablesRepository, MicrosecondClock clock = {},
                                  std::chrono::milliseconds lateRequests = lateRequestWindow);
    virtual ~OfflineFirstTicketsRepository() = default;
    OfflineFirstTicketsRepository(const OfflineFirstTicketsRepository &) = delete;
    OfflineFirstTicketsRepository &operator=(const OfflineFirstTicketsRepository &) = delete;

    // A read of a table's ticket waits for the changes of it under way.
    virtual QCoro::Task<TicketSnapshot> showTable(qint64 tableId);
    // Whether a read of the table waits for its changes now.
    bool readWaitsForChanges(qint64 tableId) const;
    virtual QCoro::Task<TicketSnapshot> addItem(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                                QList<qint64> optionIds, QString note, qint64 personCount,
                                                qint64 quantity = 1);
    virtual QCoro::Task<TicketSnapshot> customizeItem(qint64 lineId, std::optional<qint64> variantId,
                                                      QList<qint64> optionIds, QString note);
    virtual QCoro::Task<TicketSnapshot> updateQuantity(qint64 lineId, qint64 quantity);
    virtual QCoro::Task<TicketSnapshot> deleteItem(qint64 lineId);
    virtual QCoro::Task<TicketSnapshot> updateMeta(qint64 orderId, qint64 personCount, QString waiterName,
                                                   QString note);
    virtual QCoro::Task<TicketSnapshot> payAmount(qint64 orderId, QString paymentType, double amount);
    virtual QCoro::Task<TicketSnapshot> payItems(qint64 orderId, QString paymentType, ItemUnits units);
    virtual QCoro::Task<TicketSnapshot> close(qint64 orderId);
    // Online only: without a connection the move is refused.
    virtual QCoro::Task<TicketSnapshot> transfer(qint64 orderId, qint64 targetTableId);
    virtual QCoro::Task<QList<PastTicketSummary>> history();
    virtual QCoro::Task<TicketReceipt> receipt(qint64 ticketId);
    virtual QCoro::Task<TableReport> report(QString filter, std::optional<QString> startDate = std::nullopt,
                                            std::optional<QString> endDate = std::nullopt);

    // Replays the queued ticket operations of the active scope; returns how many were replayed
    // and removed. Throws the ApiException of an operation the server refused.
    virtual QCoro::Task<int> syncPending();
    // A close the server refused on a ticket that stays open, found by the last syncPending (also
    // one that then stopped at a later row) and cleared by the next: the table and the server's
    // message.
    struct RefusedClose {
        QString tableName;
        QString message;
    };
    virtual QList<RefusedClose> refusedCloses() const { return refusedCloses_; }
    // Fetches each table's ticket, then the closed tickets and the last seven days' report.
    virtual QCoro::Task<void> prepareOfflineData(QList<qint64> tableIds);

    bool isSyncing() const { return syncing_; }
    // The replay waits before an operation that may have reached the server (its original can
    // still arrive); the operations behind it wait too.
    bool isWaitingForLateRequests() const { return waitingForLateRequests_; }

protected:
    OfflineFirstTicketsRepository() = default; // fakes

private:
    struct QueueRow;
    struct ReplayOutcome;
    struct AddRequest;
    // Queue statements of one local change, run in the transaction that saves its snapshot.
    using QueueWrite = std::function<void(LocalDatabase::Transaction &)>;
    // A local change: the snapshot it answers and what it writes to the queue.
    struct LocalChange {
        TicketSnapshot snapshot;
        QueueWrite write;
    };

    // The server's answer, or none with whether the request may have reached the server.
    struct OnlineAnswer {
        std::optional<TicketSnapshot> snapshot;
        bool mayHaveArrived = false;
    };
    QCoro::Task<OnlineAnswer> online(QCoro::Task<TicketSnapshot> call);
    // A server call that also tells whether the server is reachable.
    template <typename T>
    QCoro::Task<T> server(QCoro::Task<T> call);
    QCoro::Task<void> save(TicketSnapshot snapshot);
    // Saves the snapshot and writes the queue in one transaction; memory follows the commit.
    // `sent` marks the first queued row as possibly sent, with that JSON value.
    QCoro::Task<TicketSnapshot> saveLocal(LocalChange change, std::optional<QByteArray> sent = std::nullopt);
    QCoro::Task<void> store(const TicketSnapshot &snapshot, QueueWrite write);
    void keepInMemory(const TicketSnapshot &snapshot);
    QByteArray cacheText(const TicketSnapshot &snapshot);
    QCoro::Task<TicketSnapshot> requireSnapshot(qint64 tableId);
    // Whether the table's ticket stays local: a run holds back its queued rows (see holdingBack_).
    QCoro::Task<bool> heldBack(std::optional<qint64> tableId);
    std::optional<qint64> tableOfLine(qint64 lineId) const;
    std::optional<qint64> tableOfOrder(qint64 orderId) const;
    TicketSnapshot snapshotWithOrder(qint64 orderId) const;
    TicketSnapshot snapshotWithItem(qint64 lineId) const;

    QCoro::Task<LocalChange> localAdd(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                      QList<qint64> optionIds, QString note, qint64 personCount, qint64 quantity);
    LocalChange localCustomize(qint64 lineId, std::optional<qint64> variantId, QList<qint64> optionIds, QString note);
    LocalChange localQuantity(qint64 lineId, qint64 quantity);
    LocalChange deleteLocalItem(const TicketSnapshot &snapshot, qint64 lineId);
    LocalChange localMeta(qint64 orderId, qint64 personCount, QString waiterName, QString note);
    LocalChange payLocal(const TicketSnapshot &snapshot, QString paymentType, double amount);
    LocalChange localPayItems(qint64 orderId, QString paymentType, ItemUnits units);
    LocalChange localClose(qint64 orderId);

    // Queue writes; each change of a row is one SQL statement.
    QString operationId();
    qint64 newLocalId();
    QString nowText();
    QueueWrite enqueue(QString operationType, OrderedJson payload);

    // Replay.
    QCoro::Task<std::optional<QueueRow>> readRow(qint64 rowId);
    QCoro::Task<ReplayOutcome> replay(QueueRow row, qint64 scope);
    QCoro::Task<ReplayOutcome> replayAdd(QueueRow row);
    QCoro::Task<ReplayOutcome> replayPayment(QueueRow row);
    QCoro::Task<ReplayOutcome> replayClose(QueueRow row);
    QCoro::Task<std::optional<QueueRow>> storeLineId(qint64 rowId, qint64 lineId);
    QCoro::Task<TicketSnapshot> replayDelete(qint64 tableId, qint64 lineId);
    // A row whose own earlier request may still reach the server.
    static bool mayMeetItsOriginal(const QueueRow &row);
    QCoro::Task<void> waitForLateRequests(qint64 tableId);
    QCoro::Task<void> markKnownForLater(const QueueRow &row, qint64 scope, const TicketSnapshot &answered);

    LocalDatabase *database_ = nullptr;
    RemoteTicketsRepository *remote_ = nullptr;
    OfflineFirstTablesRepository *tablesRepository_ = nullptr;
    MicrosecondClock clock_;
    std::vector<std::pair<qint64, TicketSnapshot>> snapshots_; // by table id, in insertion order
    // The last saved catalogue and its compact JSON text, written again while it is unchanged.
    std::optional<TicketCatalog> savedCatalog_;
    QByteArray savedCatalogText_;
    bool syncing_ = false;
    bool waitingForLateRequests_ = false;
    // From a run's first wait for a late request to its end.
    bool holdingBack_ = false;
    std::chrono::milliseconds lateRequests_ = lateRequestWindow;
    // Since when the server has answered without a connection failure in between; none after one.
    std::optional<std::chrono::steady_clock::time_point> reachableSince_;
    QList<RefusedClose> refusedCloses_;
    // The changes under way, by table: a read of a table's ticket waits for them to end.
    std::shared_ptr<TableChanges> changes_;
    // Last, so that it ends first: no step resumes on a repository being destroyed.
    Lifetime lifetime_;
};

} // namespace velnora
