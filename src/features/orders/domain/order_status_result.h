#pragma once

#include "features/orders/domain/order_preview.h"

#include <QString>

namespace velnora {

// The answer of an order status change.
struct OrderStatusResult {
    OrderPreview order;            // the order after the change
    QString message;               // to show
    bool removeFromActive = false; // the order no longer belongs to the active list
};

} // namespace velnora
