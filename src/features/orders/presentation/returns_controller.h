/*
 * Declares an order list controller for returns and cancellations, adding only a load failure text
 * and a constructor that takes the orders repository.
 */
#pragma once

#include "features/orders/presentation/order_list_controller.h"

namespace velnora {

class OrdersRepository;

// Returns and cancellations, read only.
class ReturnsController : public OrderListController {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("İade ve iptal kayıtları sunucudan alınamadı.");

    explicit ReturnsController(OrdersRepository &repository, QObject *parent = nullptr);
};

} // namespace velnora
