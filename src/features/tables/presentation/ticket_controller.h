#pragma once

#include "core/change_notifier.h"
#include "features/tables/data/tickets_api_service.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

class OfflineFirstTicketsRepository;

enum class TicketLoadStatus { initial, loading, loaded, error };

// The ticket of one table for the ticket screen: every change is one repository call, one at a
// time, with an undo and a redo history of earlier snapshots that are restored by replaying
// ordinary repository operations (so they work, and queue, offline too).
class TicketController : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int historyLimit = 30;
    static inline const QString loadFailedText = QStringLiteral("Adisyon alınamadı.");
    static inline const QString mutationFailedText = QStringLiteral("Adisyon işlemi tamamlanamadı.");
    static inline const QString restoreFailedText = QStringLiteral("Geri alma işlemi tamamlanamadı.");
    static inline const QString paidLineRestoreText = QStringLiteral("Ödenmiş ürünlerde geri alma yapılamaz.");

    TicketController(OfflineFirstTicketsRepository &repository, qint64 tableId, QObject *parent = nullptr);

    // Not guarded by the busy flag; leaves both histories alone.
    QCoro::Task<void> load();

    // Each returns true when the change was made; false when refused at once (busy, or for the
    // order-bound ones no order: nobody notified) or failed (the reason in errorMessage).
    QCoro::Task<bool> addItem(qint64 personCount, qint64 productId, std::optional<qint64> variantId);
    QCoro::Task<bool> quantity(const TicketItem &item, qint64 quantity);
    QCoro::Task<bool> customize(const TicketItem &item, QString note, QList<qint64> optionIds,
                                std::optional<qint64> variantId);
    QCoro::Task<bool> deleteItem(const TicketItem &item);
    QCoro::Task<bool> updateMeta(QString note, qint64 personCount, QString waiterName);
    QCoro::Task<bool> payAmount(QString paymentType, double amount);
    QCoro::Task<bool> payItems(QString paymentType, ItemUnits units);
    QCoro::Task<bool> close();
    QCoro::Task<bool> transfer(qint64 targetTableId);
    QCoro::Task<bool> undo();
    QCoro::Task<bool> redo();

    // Late completions after it change nothing and notify nobody.
    void dispose();

    qint64 tableId() const { return tableId_; }
    TicketLoadStatus status() const { return status_; }
    const std::optional<TicketSnapshot> &snapshot() const { return snapshot_; }
    bool isBusy() const { return isBusy_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    bool canUndo() const { return !isBusy_ && !undoStack_.isEmpty(); }
    bool canRedo() const { return !isBusy_ && !redoStack_.isEmpty(); }
    // Oldest first.
    const QList<TicketSnapshot> &undoStack() const { return undoStack_; }
    const QList<TicketSnapshot> &redoStack() const { return redoStack_; }

private:
    using Action = std::function<QCoro::Task<TicketSnapshot>(OfflineFirstTicketsRepository &)>;
    enum class Direction { undo, redo };

    QCoro::Task<bool> mutate(Action action, bool recordHistory = false);
    QCoro::Task<bool> orderBound(std::function<Action(qint64 orderId)> makeAction);
    QCoro::Task<bool> restoreHistory(Direction direction);

    OfflineFirstTicketsRepository *repository_;
    qint64 tableId_;
    QList<TicketSnapshot> undoStack_;
    QList<TicketSnapshot> redoStack_;
    TicketLoadStatus status_ = TicketLoadStatus::initial;
    std::optional<TicketSnapshot> snapshot_;
    bool isBusy_ = false;
    std::optional<QString> errorMessage_;
    bool disposed_ = false;
};

} // namespace velnora
