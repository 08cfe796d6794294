#pragma once

#include "features/orders/domain/order_event_batch.h"
#include "features/orders/domain/order_preview.h"
#include "features/orders/domain/order_rejection.h"
#include "features/orders/domain/order_status_result.h"

#include <QCoroTask>
#include <QList>

namespace velnora {

// The order operations of the signed-in business. Failures are ApiException (no session: 401
// before any request) or JsonFormatError for answers of the wrong shape.
class OrdersRepository {
public:
    virtual ~OrdersRepository() = default;

    virtual QCoro::Task<QList<OrderPreview>> active() = 0;
    virtual QCoro::Task<OrderEventBatch> events(qint64 afterId, bool bootstrap = false) = 0;
    virtual QCoro::Task<QList<OrderPreview>> history() = 0;
    virtual QCoro::Task<QList<OrderPreview>> returns() = 0;
    // Status 1 accepts a waiting order, 2 marks an accepted one ready.
    virtual QCoro::Task<OrderStatusResult> updateStatus(qint64 orderId, int status, bool autoAccept = false) = 0;
    virtual QCoro::Task<void> markPrinted(qint64 orderId) = 0;
    virtual QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId) = 0;
    virtual QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection) = 0;
    virtual QCoro::Task<QList<OrderPreview>> tableOrders(qint64 tableId) = 0;
};

} // namespace velnora
