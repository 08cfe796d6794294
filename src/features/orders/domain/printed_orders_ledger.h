#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace velnora {

// The one owner of the orders whose receipt came out and whose printed call has not succeeded
// yet (the stored "locally_printed_order_ids"). Prints by hand enter it as the owner's own
// prints do: the entry is written before the printed call and leaves once that call succeeds,
// so a later check repeats only the call, never the print.
class PrintedOrdersLedger {
public:
    // A print by hand of the order starts. True: the owner leaves the order to it and stands
    // until `abandonHandPrint` or `settleHandPrint` has ended it. False: it takes no more (disposed).
    virtual bool beginHandPrint(qint64 orderId) = 0;
    // No paper came out: nothing is written.
    virtual void abandonHandPrint(qint64 orderId) = 0;
    // The paper came out: completes once the entry is written (also after a dispose). Never throws.
    virtual QCoro::Task<void> enterHandPrint(qint64 orderId) = 0;
    // The printed call answered: a success removes the entry, a failure leaves it to the owner's
    // next check. Ends the print. Never throws.
    virtual QCoro::Task<void> settleHandPrint(qint64 orderId, bool recorded) = 0;

protected:
    ~PrintedOrdersLedger() = default;
};

// A ledger together with the life of the object that owns it: none once that object is gone.
class PrintedLedgerHandle {
public:
    PrintedLedgerHandle() = default;
    PrintedLedgerHandle(PrintedOrdersLedger *ledger, QObject *owner) : ledger_(ledger), owner_(owner) {}

    PrintedOrdersLedger *get() const { return owner_ ? ledger_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    PrintedOrdersLedger *ledger_ = nullptr;
    QPointer<QObject> owner_;
};

} // namespace velnora
