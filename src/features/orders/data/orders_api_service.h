#pragma once

#include "features/orders/domain/order_event_batch.h"
#include "features/orders/domain/order_preview.h"
#include "features/orders/domain/order_rejection.h"
#include "features/orders/domain/order_status_result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velnora {

class ApiClient;

// The order resources of the REST API. Answers of the wrong shape throw JsonFormatError;
// failures of the client pass through as ApiException.
class OrdersApiService {
public:
    explicit OrdersApiService(ApiClient &client) : client_(client) {}

    // GET "orders/active" (no read cache).
    QCoro::Task<QList<OrderPreview>> active(QString token);
    // GET "orders/events?after_id=<id>&bootstrap=<true|false>" (no read cache).
    QCoro::Task<OrderEventBatch> events(qint64 afterId, bool bootstrap, QString token);
    // GET "orders/history"; the only order read that may come from the read cache.
    QCoro::Task<QList<OrderPreview>> history(QString token);
    // GET "orders/returns" (no read cache).
    QCoro::Task<QList<OrderPreview>> returns(QString token);
    // PUT "orders/<id>/status" with {"status","auto_accept"}.
    QCoro::Task<OrderStatusResult> updateStatus(qint64 orderId, int status, bool autoAccept, QString token);
    // POST "orders/<id>/printed" without a body; the answer is not read.
    QCoro::Task<void> markPrinted(qint64 orderId, QString token);
    // GET "orders/<id>/rejection-options" (no read cache).
    QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId, QString token);
    // POST "orders/<id>/reject" with {"reason_code","note"[,"product_id"]}; the answer is not read.
    QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection, QString token);
    // GET "tables/<id>/qr-orders" (no read cache); the answer must hold an `orders` array.
    QCoro::Task<QList<OrderPreview>> tableOrders(qint64 tableId, QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
