/*
 * Declares the order repository that joins an API service and an authentication repository, both
 * held by reference and shared by all its calls.
 */
#pragma once

#include "features/orders/data/orders_repository.h"

namespace velnora {

class AuthRepository;
class OrdersApiService;

// The order resources with the session's bearer token in front of each call.
class RemoteOrdersRepository : public OrdersRepository {
public:
    // Neither object is owned; both must outlive the repository and its running tasks.
    RemoteOrdersRepository(OrdersApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<QList<OrderPreview>> active() override;
    // Default arguments follow the static type of the call, so this one must equal the
    // interface's, or the same call would differ between the two types.
    QCoro::Task<OrderEventBatch> events(qint64 afterId, bool bootstrap = false) override;
    QCoro::Task<QList<OrderPreview>> history() override;
    QCoro::Task<QList<OrderPreview>> returns() override;
    QCoro::Task<OrderStatusResult> updateStatus(qint64 orderId, int status, bool autoAccept = false) override;
    QCoro::Task<void> markPrinted(qint64 orderId) override;
    QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId) override;
    QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection) override;
    QCoro::Task<QList<OrderPreview>> tableOrders(qint64 tableId) override;

private:
    OrdersApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
