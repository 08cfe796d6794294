/*
 * Fills the table and online receipt data from order previews, open ticket snapshots and closed
 * tickets. Order previews carry unit prices, so their line amounts are multiplied out and the
 * table subtotal is summed from the lines, whereas tickets bring line totals and a subtotal of
 * their own. The grand total is taken from the source in each case and not recomputed. Ticket
 * notes are cleaned by tableOrderNote, while order notes pass through unchanged.
 */
#include "features/printing/domain/receipt_sources.h"

#include <QRegularExpression>

namespace velnora::receipt_sources {

ReceiptLine orderReceiptLine(const OrderPreviewItem &item)
{
    // The amount covers the whole line: 3 items at 12.5 give 37.5.
    return ReceiptLine{item.name, item.quantity, item.unitPrice * item.quantity, item.variant, item.options, item.note};
}

ReceiptLine ticketLine(const TicketItem &item)
{
    // The options arrive as one text, separated by commas or line breaks. Blank pieces are
    // dropped, so "A, ,B" gives the two options A and B.
    static const QRegularExpression separators(QStringLiteral("[,\n]"));
    QStringList options;
    for (const QString &piece : item.optionNames.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            options.append(trimmed);
    }
    // The quantity is converted to int for printing, but the amount is the item's own total and
    // does not depend on that conversion.
    return ReceiptLine{item.productName, int(item.quantity), item.total, item.variantName, options, item.note};
}

// Works line by line: lines starting with the QR marker are dropped, and the customer prefix is
// cut from the lines that have it. A note of "QR Masa Siparişi #12" followed by "Müşteri Notu:
// Acısız" becomes "Acısız".
QString tableOrderNote(const QString &note)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    static const QString qrMarker = QStringLiteral("QR Masa Siparişi #");
    static const QString customerPrefix = QStringLiteral("Müşteri Notu:");
    QStringList kept;
    for (const QString &piece : note.split(lineBreaks)) {
        QString text = piece.trimmed();
        if (text.isEmpty() || text.startsWith(qrMarker))
            continue;
        if (text.startsWith(customerPrefix))
            text = text.mid(customerPrefix.size()).trimmed();
        // Checked a second time because a line holding only the customer prefix is empty once that
        // is removed.
        if (!text.isEmpty())
            kept.append(text);
    }
    return kept.join(u'\n');
}

QString orderBusinessName(const OrderPreview &order, const PrinterSettings &settings)
{
    // Trimming only decides whether the name is blank; a restaurant name that is used keeps its
    // own spacing.
    return order.restaurant.trimmed().isEmpty() ? settings.businessName() : order.restaurant;
}

namespace {
QList<ReceiptLine> orderLines(const OrderPreview &order)
{
    QList<ReceiptLine> lines;
    for (const OrderPreviewItem &item : order.items)
        lines.append(orderReceiptLine(item));
    return lines;
}

QList<ReceiptLine> ticketLines(const QList<TicketItem> &items)
{
    QList<ReceiptLine> lines;
    for (const TicketItem &item : items)
        lines.append(ticketLine(item));
    return lines;
}
} // namespace

TableReceiptData tableReceiptFromOrder(const OrderPreview &order, const PrinterSettings &settings)
{
    TableReceiptData data;
    data.businessName = orderBusinessName(order, settings);
    // An order without a table name shows the customer in its place.
    data.tableName = order.tableName.trimmed().isEmpty() ? order.customer : order.tableName;
    data.orderCode = order.code;
    data.dateText = order.createdAt;
    data.note = order.note;
    data.lines = orderLines(order);
    double subtotal = 0.0;
    for (const ReceiptLine &line : data.lines)
        subtotal += line.amount;
    data.subtotal = subtotal;
    data.total = order.total;
    return data;
}

OnlineReceiptData onlineReceiptFromOrder(const OrderPreview &order, const PrinterSettings &settings)
{
    OnlineReceiptData data;
    data.businessName = orderBusinessName(order, settings);
    data.platformName = order.platform;
    data.platformCode = order.platformCode;
    data.orderCode = order.code;
    data.orderNumber = order.number;
    data.dateText = order.createdAt;
    data.customerName = order.customer;
    data.phone = order.phone;
    data.note = order.note;
    // Only the value 1 selects the restaurant courier; all others, including 0, give the platform
    // courier text.
    data.deliveryText = order.deliveryType == 1 ? QStringLiteral("Restoran kuryesi") : QStringLiteral("Platform kuryesi");
    data.lines = orderLines(order);
    data.total = order.total;
    return data;
}

TableReceiptData tableReceiptFromSnapshot(const TicketSnapshot &snapshot, const PrinterSettings &settings)
{
    // A snapshot without an order still gives a receipt with the table name and the items; the
    // code, date, note and sums then come from a default TicketOrder.
    const TicketOrder order = snapshot.order.value_or(TicketOrder{});
    TableReceiptData data;
    data.businessName = settings.businessName();
    data.tableName = snapshot.table.name;
    data.orderCode = order.orderCode;
    data.dateText = order.openedAt;
    data.note = tableOrderNote(order.note);
    data.lines = ticketLines(snapshot.items);
    data.subtotal = order.subtotal;
    data.total = order.total;
    return data;
}

TableReceiptData tableReceiptFromClosedTicket(const TicketReceipt &receipt, const PrinterSettings &settings)
{
    // The reference points into the receipt argument, which is fine because the fields are copied
    // into data before returning.
    const PastTicketSummary &ticket = receipt.ticket;
    TableReceiptData data;
    data.businessName = settings.businessName();
    data.tableName = ticket.tableName;
    data.orderCode = ticket.orderCode;
    data.dateText = ticket.openedAt;
    data.note = tableOrderNote(ticket.note);
    data.lines = ticketLines(receipt.items);
    data.subtotal = ticket.subtotal;
    data.total = ticket.total;
    return data;
}

} // namespace velnora::receipt_sources
