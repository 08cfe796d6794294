#pragma once

#include "core/network/api_exception.h"
#include "features/orders/data/orders_repository.h"
#include "hold_points.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <exception>

namespace velnora::test {

// An orders repository in memory: every call is logged, really suspends (a zero timer, and
// until release() while held), then answers from the fields or throws the failure set for it.
class FakeOrdersRepository : public QObject, public OrdersRepository {
    Q_OBJECT
public:
    QStringList calls;
    QList<OrderPreview> activeOrders, historyOrders, returnOrders, tableOrderList;
    OrderEventBatch eventBatch;
    RejectionOptions options;
    std::optional<OrderStatusResult> statusResult; // none: the order with the new status, in place
    QList<OrderRejection> rejections;
    // Failures by operation name ("active", "history", "returns", "status", "printed", "options",
    // "reject", "table", "events"); each stays until removed.
    QHash<QString, std::exception_ptr> failures;
    bool held = false;
    // Set: every call also passes these points, after its zero timer.
    HoldPoints *holds = nullptr;
    // Set: answers like a server that keeps its state. `active` answers the list as it was when
    // the call was made; an accepted, readied or printed order changes in `activeOrders`; an
    // acceptance of an order that no longer waits is refused.
    bool keepsState = false;

    void fail(const QString &operation, const QString &message)
    {
        failures.insert(operation, std::make_exception_ptr(ApiException(message, 422)));
    }
    void hold() { held = true; }
    void release()
    {
        held = false;
        emit released();
    }

    QCoro::Task<QList<OrderPreview>> active() override
    {
        const QList<OrderPreview> atCall = activeOrders;
        co_await step(u"active"_qs);
        co_return QList<OrderPreview>(keepsState ? atCall : activeOrders);
    }
    QCoro::Task<OrderEventBatch> events(qint64 afterId, bool bootstrap) override
    {
        co_await step(u"events %1 %2"_qs.arg(afterId).arg(bootstrap), u"events"_qs);
        co_return OrderEventBatch(eventBatch);
    }
    QCoro::Task<QList<OrderPreview>> history() override
    {
        co_await step(u"history"_qs);
        co_return QList<OrderPreview>(historyOrders);
    }
    QCoro::Task<QList<OrderPreview>> returns() override
    {
        co_await step(u"returns"_qs);
        co_return QList<OrderPreview>(returnOrders);
    }
    QCoro::Task<OrderStatusResult> updateStatus(qint64 orderId, int status, bool autoAccept) override
    {
        co_await step(u"status %1 %2 %3"_qs.arg(orderId).arg(status).arg(autoAccept), u"status"_qs);
        if (keepsState) {
            for (OrderPreview &order : activeOrders) {
                if (order.id != orderId)
                    continue;
                if (status == 1 && order.status != OrderPreviewStatus::waiting)
                    throw ApiException(u"Sipariş zaten kabul edildi."_qs, 409);
                order.status = status == 1 ? OrderPreviewStatus::preparing : OrderPreviewStatus::ready;
            }
        }
        if (statusResult)
            co_return OrderStatusResult(*statusResult);
        OrderStatusResult result;
        for (const OrderPreview &order : activeOrders) {
            if (order.id == orderId)
                result.order = order;
        }
        result.order.status = status == 1 ? OrderPreviewStatus::preparing : OrderPreviewStatus::ready;
        result.message = u"Sipariş güncellendi."_qs;
        co_return result;
    }
    QCoro::Task<void> markPrinted(qint64 orderId) override
    {
        co_await step(u"printed %1"_qs.arg(orderId), u"printed"_qs);
        if (keepsState) {
            for (OrderPreview &order : activeOrders) {
                if (order.id == orderId)
                    order.isPrinted = true;
            }
        }
    }
    QCoro::Task<RejectionOptions> rejectionOptions(qint64 orderId) override
    {
        co_await step(u"options %1"_qs.arg(orderId), u"options"_qs);
        co_return RejectionOptions(options);
    }
    QCoro::Task<void> reject(qint64 orderId, OrderRejection rejection) override
    {
        co_await step(u"reject %1"_qs.arg(orderId), u"reject"_qs);
        rejections.append(rejection);
    }
    QCoro::Task<QList<OrderPreview>> tableOrders(qint64 tableId) override
    {
        co_await step(u"table %1"_qs.arg(tableId), u"table"_qs);
        co_return QList<OrderPreview>(tableOrderList);
    }

signals:
    void released();

private:
    QCoro::Task<void> step(QString call, QString operation = {})
    {
        calls.append(call);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        if (held)
            co_await qCoro(this, &FakeOrdersRepository::released);
        if (holds)
            co_await holds->pass(call);
        const std::exception_ptr failure = failures.value(operation.isEmpty() ? call : operation);
        if (failure)
            std::rethrow_exception(failure);
    }
};

} // namespace velnora::test
