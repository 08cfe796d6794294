#pragma once

#include "standin_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

namespace velnora::standin {

// The orders of the sample businesses and the test controls of the order resources. Each
// business sees only its own orders.
class StandinOrders : public QObject {
    Q_OBJECT
public:
    // Loopback control path outside the API base: POST adds a new waiting order
    // (query "business", default 7) and answers its id.
    static QString newOrderControlPath() { return QStringLiteral("/standin/orders/new"); }

    // Loopback control path: POST raises the feed's `latest_id` of a business (query "business",
    // default 7) above every order id, to "value" when given, else one above the largest id;
    // later orders get ids above it. Answers the new `latest_id`.
    static QString latestIdControlPath() { return QStringLiteral("/standin/orders/latest-id"); }

    explicit StandinOrders(StandinServer &server);

    // A new waiting order of the business (a Trendyol Go order with two lines); returns its id.
    qint64 addWaitingOrder(int businessId = 7);
    // Raises the business's `latest_id` as the control does; none when `value` is not above
    // every order id.
    std::optional<qint64> raiseLatestId(int businessId = 7, std::optional<qint64> value = std::nullopt);
    // What the feed answers as `latest_id`: the largest id of the business's orders, or the
    // raised value when that is larger.
    qint64 latestIdOf(int businessId) const;
    // The next `times` status changes answer 500.
    void failStatusNext(int times) { failStatus_ = times; }
    // The next `times` printed reports of the order answer 500; other orders' reports leave the
    // budget alone.
    void failPrintedNext(qint64 orderId, int times)
    {
        if (times > 0)
            failPrinted_.insert(orderId, times);
        else
            failPrinted_.remove(orderId);
    }

    // The stored JSON of an order, or an empty object.
    QJsonObject order(qint64 id) const;
    QList<QJsonObject> ordersOf(int businessId) const;
    QList<QJsonObject> returnsOf(int businessId) const { return returns_.value(businessId); }

    // Route helpers.
    int businessOf(qint64 orderId) const;
    void replaceOrder(const QJsonObject &order);
    bool takeStatusFailure();
    bool takePrintedFailure(qint64 orderId);
    qint64 nextId() { return ++lastId_; }
    // Why an order may not be rejected even though it is listed (none: its can_reject decides).
    QString rejectRefusal(qint64 orderId) const { return rejectRefusals_.value(orderId); }

private:
    void seed();

    QHash<int, QList<QJsonObject>> orders_;   // by business, in the order made
    QHash<int, QList<QJsonObject>> returns_;  // by business
    QHash<qint64, QString> rejectRefusals_;
    QHash<int, qint64> raisedLatestIds_; // by business
    qint64 lastId_ = 0;
    int failStatus_ = 0;
    QHash<qint64, int> failPrinted_; // by order
};

// The order controls registered with the server (created by registerSampleApi).
StandinOrders &standinOrders(StandinServer &server);

} // namespace velnora::standin
