#pragma once

#include "features/orders/domain/order_preview.h"

#include <QList>

namespace velnora {

// The answer of the order event feed.
struct OrderEventBatch {
    qint64 latestId = 0;         // the feed's latest order id
    QList<OrderPreview> orders;  // the orders after the requested id
};

} // namespace velnora
