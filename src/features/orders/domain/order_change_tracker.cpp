/*
 * Numbers local order changes and uses these numbers to merge a fetched list with the shown one,
 * so that a late answer cannot undo a newer change. It works only if the request number is taken
 * before the request is sent.
 */
#include "features/orders/domain/order_change_tracker.h"

namespace velnora {

qint64 OrderChangeTracker::recordChange(qint64 orderId)
{
    const qint64 number = ++counter_;
    lastChanges_.insert(orderId, number);
    return number;
}

QList<OrderPreview> OrderChangeTracker::keepNewerChanges(const QList<OrderPreview> &fetched, qint64 requestNumber,
                                                         const QList<OrderPreview> &shown,
                                                         const QSet<qint64> &ownChanges) const
{
    QList<OrderPreview> kept;
    kept.reserve(fetched.size());
    for (const OrderPreview &order : fetched) {
        const qint64 change = lastChange(order.id);
        // With request 5, an order last changed at 4 is taken as fetched; one changed at 6 comes
        // from `shown`, unless 6 is among `ownChanges`.
        if (change <= requestNumber || ownChanges.contains(change)) {
            kept.append(order);
            continue;
        }
        for (const OrderPreview &newer : shown) {
            if (newer.id == order.id) {
                kept.append(newer);
                break;
            }
        }
    }
    return kept;
}

void OrderChangeTracker::beginHandPrint(qint64 orderId)
{
    ++handPrinted_[orderId];
    recordChange(orderId);
}

void OrderChangeTracker::forgetHandPrint(qint64 orderId)
{
    auto it = handPrinted_.find(orderId);
    if (it == handPrinted_.end())
        return;
    // Prints of one order can overlap, so a failure takes back one start; the entry goes with the
    // last.
    if (--*it <= 0)
        handPrinted_.erase(it);
}

} // namespace velnora
