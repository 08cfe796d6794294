#pragma once

#include "features/orders/domain/order_preview.h"
#include "features/printing/domain/printer_settings.h"
#include "features/printing/domain/receipt_data.h"
#include "features/tables/domain/ticket_models.h"

#include <variant>

namespace velnora {

// The conversions that fill the receipt records from orders and tickets; pure functions.
namespace receipt_sources {

inline const QString tableQrPlatformCode = QStringLiteral("masa_qr");

ReceiptLine orderReceiptLine(const OrderPreviewItem &item);
ReceiptLine ticketLine(const TicketItem &item);
// A ticket note without the QR order marker lines and the "Müşteri Notu:" prefix.
QString tableOrderNote(const QString &note);

// An order's business name: its restaurant unless blank, else the settings' name.
QString orderBusinessName(const OrderPreview &order, const PrinterSettings &settings);
// A table QR order ("masa_qr") as a table receipt.
TableReceiptData tableReceiptFromOrder(const OrderPreview &order, const PrinterSettings &settings);
// Any other order as an online-order receipt.
OnlineReceiptData onlineReceiptFromOrder(const OrderPreview &order, const PrinterSettings &settings);
// An open ticket (the caller made sure it has an order and lines).
TableReceiptData tableReceiptFromSnapshot(const TicketSnapshot &snapshot, const PrinterSettings &settings);
// A closed ticket.
TableReceiptData tableReceiptFromClosedTicket(const TicketReceipt &receipt, const PrinterSettings &settings);

} // namespace receipt_sources

} // namespace velnora
