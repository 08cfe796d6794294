/*
 * Turns every order operation into one HTTP call on the client and the JSON answer into domain
 * values. A method builds its path, awaits the client and, where it returns something, unwraps the
 * answer's `data` object before reading records from it; `markPrinted` and `reject` only wait for
 * completion. The caller supplies the token each time and nothing is kept between calls, so no
 * order of calls is required. Exceptions from the client or from the shape checks reach whoever
 * awaits the task.
 */
#include "features/orders/data/orders_api_service.h"

#include "core/json/lenient_json.h"
#include "core/json/strict_json.h"
#include "core/network/api_client.h"

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

// `orders` of the answer's data: absent or null is the empty list.
QList<OrderPreview> orderList(const QJsonObject &answer)
{
    return recordList<OrderPreview>(requiredObject(answer, "data"_L1), "orders"_L1);
}

// Order 42 with action "status" gives "orders/42/status". The action is appended without escaping,
// so it has to be fixed, URL-ready text.
QString orderPath(qint64 orderId, const QString &action)
{
    return u"orders/"_s + QString::number(orderId) + u'/' + action;
}

} // namespace

// The token is taken by value, here and below, because the coroutine frame then owns it across the
// suspension; a reference could outlive the caller's string.
QCoro::Task<QList<OrderPreview>> OrdersApiService::active(QString token)
{
    // The last argument of `get` switches the read cache; false makes this list come from the
    // server.
    const QJsonObject answer = co_await client_.get(u"orders/active"_s, token, false);
    co_return orderList(answer);
}

QCoro::Task<OrderEventBatch> OrdersApiService::events(qint64 afterId, bool bootstrap, QString token)
{
    // A number and a literal need no URL escaping: id 120 without bootstrap gives
    // "orders/events?after_id=120&bootstrap=false".
    const QString path = u"orders/events?after_id="_s + QString::number(afterId) + u"&bootstrap="_s
                         + (bootstrap ? u"true"_s : u"false"_s);
    const QJsonObject answer = co_await client_.get(path, token, false);
    const QJsonObject data = requiredObject(answer, "data"_L1);
    OrderEventBatch batch;
    batch.latestId = intValue(data.value("latest_id"_L1));
    batch.orders = recordList<OrderPreview>(data, "orders"_L1);
    co_return batch;
}

QCoro::Task<QList<OrderPreview>> OrdersApiService::history(QString token)
{
    const QJsonObject answer = co_await client_.get(u"orders/history"_s, token, true);
    co_return orderList(answer);
}

QCoro::Task<QList<OrderPreview>> OrdersApiService::returns(QString token)
{
    const QJsonObject answer = co_await client_.get(u"orders/returns"_s, token, false);
    co_return orderList(answer);
}

QCoro::Task<OrderStatusResult> OrdersApiService::updateStatus(qint64 orderId, int status, bool autoAccept,
                                                              QString token)
{
    // QJsonObject sorts its keys, so the body is built as OrderedJson to send `status` ahead of
    // `auto_accept`.
    OrderedJson body = OrderedJson::object();
    body.insert(u"status"_s, QJsonValue(status));
    body.insert(u"auto_accept"_s, QJsonValue(autoAccept));
    const QJsonObject answer = co_await client_.putOrdered(orderPath(orderId, u"status"_s), std::move(body), token);
    const QJsonObject data = requiredObject(answer, "data"_L1);
    OrderStatusResult result;
    result.order = OrderPreview::fromJson(requiredObject(data, "order"_L1));
    // The message sits at the top level of the answer, beside `data`, while the order and the
    // removal flag lie inside it.
    result.message = textOr(answer, "message"_L1, u"Sipariş güncellendi."_s);
    result.removeFromActive = flagOrFalse(data, "remove_from_active"_L1);
    co_return result;
}

QCoro::Task<void> OrdersApiService::markPrinted(qint64 orderId, QString token)
{
    co_await client_.post(orderPath(orderId, u"printed"_s), token);
}

QCoro::Task<RejectionOptions> OrdersApiService::rejectionOptions(qint64 orderId, QString token)
{
    const QJsonObject answer = co_await client_.get(orderPath(orderId, u"rejection-options"_s), token, false);
    co_return RejectionOptions::fromJson(requiredObject(answer, "data"_L1));
}

QCoro::Task<void> OrdersApiService::reject(qint64 orderId, OrderRejection rejection, QString token)
{
    co_await client_.postOrdered(orderPath(orderId, u"reject"_s), token, rejection.toJson());
}

QCoro::Task<QList<OrderPreview>> OrdersApiService::tableOrders(qint64 tableId, QString token)
{
    const QString path = u"tables/"_s + QString::number(tableId) + u"/qr-orders"_s;
    const QJsonObject answer = co_await client_.get(path, token, false);
    const QJsonObject data = requiredObject(answer, "data"_L1);
    // `recordList` takes an absent list as empty, which would make a malformed answer look like a
    // table without orders; this check turns that case into an error.
    if (!data.value("orders"_L1).isArray())
        throw JsonFormatError("expected an array at orders");
    co_return recordList<OrderPreview>(data, "orders"_L1);
}

} // namespace velnora
