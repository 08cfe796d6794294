#pragma once

#include "features/orders/domain/order_change_tracker.h"
#include "features/orders/domain/order_rejection.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/order_list_controller.h"

#include <memory>

namespace velnora {

class OrdersRepository;

// The order history, with recording a print and rejecting.
class PastOrdersController : public OrderListController {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Geçmiş siparişler sunucudan alınamadı.");

    // `changes`: the local changes shared with the active orders; none: a record of its own.
    explicit PastOrdersController(OrdersRepository &repository, std::shared_ptr<OrderChangeTracker> changes = nullptr,
                                  QObject *parent = nullptr);

    // Tells the server the receipt was printed, then reloads; never throws.
    QCoro::Task<void> markPrinted(qint64 orderId);
    // The print from the page, as `ActiveOrdersController::printByHand`.
    QCoro::Task<bool> printByHand(PrinterController &printer, OrderPreview order);
    // Sends the rejection, then reloads; a failure passes unchanged and changes nothing.
    QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection);
    QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId);

private:
    template <typename Controller>
    friend QCoro::Task<void> markPrintedThenReload(Controller *controller, qint64 orderId);
    template <typename Controller>
    friend QCoro::Task<bool> printOrderByHand(Controller *controller, PrinterController &printer, OrderPreview order);
    template <typename Controller>
    friend QCoro::Task<void> showPrintedCall(Controller *controller, bool recorded);

    OrdersRepository &repository_;
    std::shared_ptr<OrderChangeTracker> changes_;
};

} // namespace velnora
