/*
 * Plays the tickets repository on a single ticket, so that code using it gets believable answers
 * without a database or server. A changing call passes through enter(), alters `ticket` and
 * returns through answer(), which works out the sums again. Table and order ids are only logged
 * and not matched with the ticket, while line ids are looked up and an unknown one throws. Tests
 * can prepare `ticket` directly with openOrder(), appendLine() and total().
 */
#pragma once

#include "../dashboard/gate.h"

#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tickets_repository.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace velnora::test {

using namespace Qt::StringLiterals;

// One table's ticket in memory. Every call is logged, may be held by the gate, and throws what
// `before` throws for its log text; otherwise it is applied and the whole ticket is answered.
class FakeTicketsRepository : public OfflineFirstTicketsRepository {
public:
    TicketSnapshot ticket;
    QStringList calls;
    // Runs after the gate and before the change, so a call that throws here leaves the ticket
    // untouched. It must be empty or callable.
    std::function<void(const QString &call)> before;
    Gate gate;
    // Shared by lines and payments, so their ids do not collide; orders count separately from 500.
    qint64 nextId = 100;
    qint64 nextOrderId = 500;

    FakeTicketsRepository()
    {
        ticket.table = TicketTable{3, u"Bahçe 3"_s, 4, 3};
    }

    // Sums of the order from its lines and payments.
    void total()
    {
        // Without an order there is nowhere to put the sums, and the line totals stay as they are
        // too.
        if (!ticket.order)
            return;
        double subtotal = 0;
        for (TicketItem &line : ticket.items) {
            // Overwrites the line total from quantity and unit price. Two units at 10 give 20;
            // with a discount of 5 the order's total is 15, and after a payment of 10 the
            // remaining amount is 5.
            line.total = double(line.quantity) * line.unitPrice;
            subtotal += line.total;
        }
        double paid = 0;
        for (const TicketPayment &payment : ticket.payments)
            paid += payment.amount;
        ticket.order->subtotal = subtotal;
        ticket.order->total = subtotal - ticket.order->discountTotal;
        ticket.order->paidTotal = paid;
        ticket.order->remaining = ticket.order->total - paid;
    }
    // Points into ticket.items, so use it before the list is changed; null when no line has the
    // id.
    TicketItem *line(qint64 id)
    {
        for (TicketItem &item : ticket.items) {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    }
    const TicketProduct *product(qint64 id) const
    {
        for (const TicketProduct &item : ticket.catalog.products) {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    }
    // The given unit price counts only for a product that is not in the catalogue; otherwise the
    // catalogue's price and title are used. The reference holds until the list changes again, and
    // the sums wait for total().
    TicketItem &appendLine(qint64 productId, qint64 quantity = 1, double unitPrice = 10)
    {
        TicketItem item;
        item.id = nextId++;
        item.productId = productId;
        item.productName = product(productId) ? product(productId)->title : u"Ürün %1"_s.arg(productId);
        item.quantity = quantity;
        item.unitPrice = product(productId) ? product(productId)->price : unitPrice;
        ticket.items.append(item);
        return ticket.items.last();
    }
    // Replaces the current order but leaves lines, payments and sums alone, so call total() after
    // preparing a ticket by hand.
    void openOrder(qint64 personCount = 2)
    {
        TicketOrder order;
        order.id = nextOrderId++;
        order.tableId = ticket.table.id;
        order.orderCode = u"ADS-%1"_s.arg(order.id);
        order.personCount = personCount;
        order.openedAt = u"2026-12-15 12:00"_s;
        ticket.order = order;
    }

    QCoro::Task<TicketSnapshot> showTable(qint64 tableId) override
    {
        const QString call = u"show %1"_s.arg(tableId);
        co_await enter(call);
        // Answers the ticket as it stands, without total(), unlike the changing calls.
        TicketSnapshot copy = ticket;
        co_return copy;
    }
    QCoro::Task<TicketSnapshot> addItem(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                        QList<qint64> optionIds, QString note, qint64 personCount,
                                        qint64 quantity) override
    {
        QStringList options;
        for (qint64 id : optionIds)
            options << QString::number(id);
        // The three texts fill %3 to %5 in one go, then the two numbers take %6 and %7. Product 7
        // on table 3 without variant, options or note, for two people, logs "add t3 p7 v- o[] n''
        // pc2 q1".
        const QString call = u"add t%1 p%2 v%3 o[%4] n'%5' pc%6 q%7"_s.arg(tableId)
                           .arg(productId)
                           .arg(variantId ? QString::number(*variantId) : u"-"_s, options.join(u','), note)
                           .arg(personCount)
                           .arg(quantity);
        co_await enter(call);
        // The first line opens the order; the person count is used only then and ignored when an
        // order exists.
        if (!ticket.order)
            openOrder(personCount);
        // Appends a new line each time, so adding the same product twice gives two lines and not a
        // higher quantity.
        TicketItem &item = appendLine(productId, quantity);
        item.variantId = variantId;
        item.optionIds = optionIds;
        item.note = note;
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> customizeItem(qint64 lineId, std::optional<qint64> variantId, QList<qint64> optionIds,
                                              QString note) override
    {
        const QString call = u"customize %1"_s.arg(lineId);
        co_await enter(call);
        // Looked up after the gate, so a line removed while the call was held is reported as not
        // found.
        TicketItem &item = existing(lineId);
        item.variantId = variantId;
        item.optionIds = optionIds;
        item.note = note;
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> updateQuantity(qint64 lineId, qint64 quantity) override
    {
        const QString call = u"quantity %1 %2"_s.arg(lineId).arg(quantity);
        co_await enter(call);
        existing(lineId).quantity = quantity;
        // Zero or less removes the line. The lookup above comes first, so an unknown id throws
        // here as well.
        if (quantity <= 0)
            ticket.items.removeIf([&](const TicketItem &item) { return item.id == lineId; });
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> deleteItem(qint64 lineId) override
    {
        const QString call = u"delete %1"_s.arg(lineId);
        co_await enter(call);
        // Called only for its exception: removeIf() would pass over an unknown id without a word.
        existing(lineId);
        ticket.items.removeIf([&](const TicketItem &item) { return item.id == lineId; });
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> updateMeta(qint64 orderId, qint64 personCount, QString waiterName,
                                           QString note) override
    {
        const QString call = u"meta %1 pc%2 w'%3' n'%4'"_s.arg(orderId).arg(personCount).arg(waiterName, note);
        co_await enter(call);
        // Needs an open order, as the optional is used without a check.
        ticket.order->personCount = personCount;
        ticket.order->waiterName = waiterName;
        ticket.order->note = note;
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> payAmount(qint64 orderId, QString paymentType, double amount) override
    {
        const QString call = u"pay amount %1 %2 %3"_s.arg(orderId).arg(paymentType).arg(amount);
        co_await enter(call);
        // Only the payment is added; answer() brings the paid and remaining sums up to date, and
        // the order stays open.
        ticket.payments.append(TicketPayment{nextId++, paymentType, amount, u"2026-12-15 12:30"_s});
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> payItems(qint64 orderId, QString paymentType, ItemUnits units) override
    {
        QStringList text;
        for (const auto &[lineId, count] : units)
            text << u"%1:%2"_s.arg(lineId).arg(count);
        const QString call = u"pay items %1 %2 %3"_s.arg(orderId).arg(paymentType, text.join(u','));
        co_await enter(call);
        double amount = 0;
        for (const auto &[lineId, count] : units) {
            TicketItem &item = existing(lineId);
            amount += double(count) * item.unitPrice;
            item.isPaid = true;
        }
        // Added after the loop, so an unknown line throws before any payment is recorded.
        ticket.payments.append(TicketPayment{nextId++, paymentType, amount, u"2026-12-15 12:30"_s});
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> close(qint64 orderId) override
    {
        const QString call = u"close %1"_s.arg(orderId);
        co_await enter(call);
        endOrder();
        co_return answer();
    }
    QCoro::Task<TicketSnapshot> transfer(qint64 orderId, qint64 targetTableId) override
    {
        const QString call = u"transfer %1 %2"_s.arg(orderId).arg(targetTableId);
        co_await enter(call);
        // Seen from this table, a transfer ends the order just as closing does; the target is only
        // logged.
        endOrder();
        co_return answer();
    }

private:
    // Takes the text by value, so it stays alive in the coroutine while the gate holds the call.
    // Logging comes first to let a test see a call that is still waiting.
    QCoro::Task<void> enter(QString call)
    {
        calls << call;
        co_await gate.pass();
        if (before)
            before(call);
    }
    TicketItem &existing(qint64 lineId)
    {
        TicketItem *item = line(lineId);
        if (!item)
            throw ApiException(u"Kalem bulunamadı."_s, 404);
        return *item;
    }
    // Lines and payments go with the order; the table, catalogue and empty tables stay for the
    // next one.
    void endOrder()
    {
        ticket.order.reset();
        ticket.items.clear();
        ticket.payments.clear();
    }
    // Must come after the change, since the sums are worked out here; the caller gets a copy that
    // later calls do not alter.
    TicketSnapshot answer()
    {
        total();
        return ticket;
    }
};

} // namespace velnora::test
