#pragma once

#include "features/orders/domain/order_preview.h"
#include "features/orders/domain/printed_orders_ledger.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace velnora {

// What the panel itself did to orders, numbered from one counter shared by the order automation
// and the order lists: every local change to an order (accept, ready, reject, print) takes a
// number, and so does every request of the active orders when it is sent. A list whose request
// number is lower than an order's newest change was read before that change and must not undo
// it. Also the orders printed by hand, from the moment their print starts, and the owner of the
// ledger their prints enter.
class OrderChangeTracker {
public:
    // The number of an active orders request about to be sent.
    qint64 takeRequestNumber() { return ++counter_; }
    // Records a local change to the order; its number.
    qint64 recordChange(qint64 orderId);
    // The number of the order's newest local change; 0 when none.
    qint64 lastChange(qint64 orderId) const { return lastChanges_.value(orderId, 0); }
    // True when the order changed locally after the request with `requestNumber` was sent.
    bool changedSince(qint64 orderId, qint64 requestNumber) const { return lastChange(orderId) > requestNumber; }
    // `fetched` as read by the request with `requestNumber`, with every order changed locally since
    // in the state `shown` holds (left out when `shown` no longer has it); orders whose change
    // number is in `ownChanges` (the reader's own) are taken as fetched.
    QList<OrderPreview> keepNewerChanges(const QList<OrderPreview> &fetched, qint64 requestNumber,
                                         const QList<OrderPreview> &shown,
                                         const QSet<qint64> &ownChanges = {}) const;

    // A print by hand is starting: the order counts as printed from now on (and as changed).
    void beginHandPrint(qint64 orderId);
    // The print by hand failed: the order no longer counts as printed by hand.
    void forgetHandPrint(qint64 orderId);
    bool isPrintedByHand(qint64 orderId) const { return handPrinted_.value(orderId, 0) > 0; }

    // The owner of the printed ledger (the order automation), set when it is made; a later one
    // takes its place. Prints by hand enter the ledger through it.
    void setPrintedLedger(PrintedLedgerHandle ledger) { ledger_ = std::move(ledger); }
    // None when no owner stands.
    PrintedLedgerHandle printedLedger() const { return ledger_; }

private:
    qint64 counter_ = 0;
    QHash<qint64, qint64> lastChanges_;
    QHash<qint64, int> handPrinted_; // prints by hand started and not failed, per order
    PrintedLedgerHandle ledger_;
};

} // namespace velnora
