#pragma once

#include "core/feature_controller.h"
#include "features/orders/domain/order_change_tracker.h"
#include "features/orders/domain/order_preview.h"
#include "features/orders/domain/order_rejection.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace velnora {

class OrdersRepository;
class PrinterController;

template <typename Controller>
QCoro::Task<void> markPrintedThenReload(Controller *controller, qint64 orderId);
template <typename Controller>
QCoro::Task<bool> printOrderByHand(Controller *controller, PrinterController &printer, OrderPreview order);
template <typename Controller>
QCoro::Task<void> showPrintedCall(Controller *controller, bool recorded);

// The active orders list with its actions: accept, mark ready, record a print and reject. The
// order automation replaces the list between loads.
class ActiveOrdersController : public FeatureController {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Aktif siparişler sunucudan alınamadı.");
    static inline const QString statusFailedText = QStringLiteral("Sipariş durumu güncellenemedi.");
    static inline const QString printedFailedText = QStringLiteral("Fiş yazdırıldı bilgisi sunucuya kaydedilemedi.");
    static inline const QString busyText = QStringLiteral("Sipariş için başka bir işlem sürüyor.");

    // `changes`: the local changes shared with the order automation and the past orders; none:
    // a record of its own.
    explicit ActiveOrdersController(OrdersRepository &repository, std::shared_ptr<OrderChangeTracker> changes = nullptr,
                                    QObject *parent = nullptr);

    const QList<OrderPreview> &orders() const { return orders_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    const std::optional<QString> &statusMessage() const { return statusMessage_; }
    const QSet<qint64> &busyOrderIds() const { return busyOrderIds_; }
    bool isBusy(qint64 orderId) const { return busyOrderIds_.contains(orderId); }
    int generation() const { return generation_; }
    const std::shared_ptr<OrderChangeTracker> &orderChanges() const { return changes_; }
    bool isDisposed() const { return disposed_; }

    // Reloads the list; a call while a load runs returns at once. The flag is not used. An order
    // changed here after the request was sent keeps its shown state.
    QCoro::Task<void> load(bool force = false) override;
    void dispose() override { disposed_ = true; }
    // The order automation's reconciled list.
    virtual void replaceOrders(const QList<OrderPreview> &orders);
    // Accepts a waiting order (1) or marks any other ready (2); false when refused or failed.
    QCoro::Task<bool> updateStatus(OrderPreview order);
    // Tells the server the receipt was printed, then reloads; never throws.
    QCoro::Task<void> markPrinted(qint64 orderId);
    // The print from the page: the receipt, then `markPrinted`. The order counts as printed by
    // hand from before its job reaches the printer, and a paper that came out stays in the order
    // automation's printed ledger until its printed call succeeds; true when the printer took
    // every copy.
    QCoro::Task<bool> printByHand(PrinterController &printer, OrderPreview order);
    // Sends the rejection and drops the order; throws the failure (busy: busyText).
    QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection);
    QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId);

private:
    template <typename Controller>
    friend QCoro::Task<void> markPrintedThenReload(Controller *controller, qint64 orderId);
    template <typename Controller>
    friend QCoro::Task<bool> printOrderByHand(Controller *controller, PrinterController &printer, OrderPreview order);
    template <typename Controller>
    friend QCoro::Task<void> showPrintedCall(Controller *controller, bool recorded);

    void setErrorMessage(std::optional<QString> text)
    {
        errorMessage_ = std::move(text);
        notifyListeners();
    }

    OrdersRepository &repository_;
    std::shared_ptr<OrderChangeTracker> changes_;
    QList<OrderPreview> orders_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> statusMessage_;
    QSet<qint64> busyOrderIds_;
    int generation_ = 0;
    bool disposed_ = false;
};

} // namespace velnora
