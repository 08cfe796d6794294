#pragma once

#include "features/orders/domain/order_rejection.h"
#include "features/orders/presentation/order_list_controller.h"

namespace velnora {

class OrdersRepository;

// The order history, with recording a print and rejecting.
class PastOrdersController : public OrderListController {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Geçmiş siparişler sunucudan alınamadı.");

    explicit PastOrdersController(OrdersRepository &repository, QObject *parent = nullptr);

    // Tells the server the receipt was printed, then reloads; never throws.
    QCoro::Task<void> markPrinted(qint64 orderId);
    // Sends the rejection, then reloads; a failure passes unchanged and changes nothing.
    QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection);
    QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId);

private:
    OrdersRepository &repository_;
};

} // namespace velnora
