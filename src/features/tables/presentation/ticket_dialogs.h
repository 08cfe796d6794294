#pragma once

#include "core/theme/panel_palette.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace velnora {

class OrdersRepository;
class TicketController;

// The dialogs of the ticket screen, shown over `host`. Each reports its outcome itself and calls
// `onChanged` after a ticket operation; `onBack` leaves the screen when the ticket has ended.

// "Ürün Düzenle": variant, options and note of one unpaid line.
void showTicketItemEditor(QWidget *host, const PanelPalette &palette, TicketController &controller,
                          const TicketItem &item, std::function<void()> onChanged);
// Payment of the open order, by lines or by amount.
void showTicketPayment(QWidget *host, const PanelPalette &palette, TicketController &controller,
                       std::function<void()> onChanged, std::function<void()> onBack);
// The payment dialog of the demonstration mode.
void showLocalTicketPayment(QWidget *host, const PanelPalette &palette);
// Person count, waiter and note of the open order.
void showTicketOrderInfo(QWidget *host, const PanelPalette &palette, TicketController &controller,
                         std::function<void()> onChanged);
// Moves the open order to one of the snapshot's empty tables.
void showTicketMoveTable(QWidget *host, const PanelPalette &palette, TicketController &controller,
                         std::function<void()> onChanged, std::function<void()> onBack);
// The table move dialog of the demonstration mode.
void showLocalTicketMoveTable(QWidget *host, const PanelPalette &palette);
// The table's QR orders, with their rejection. Completes when the whole flow has ended, so the
// screen can show its button as loading meanwhile; never throws.
QCoro::Task<void> showTicketQrOrders(QWidget *host, const PanelPalette &palette, TicketController &controller,
                                     OrdersRepository &ordersRepository, std::function<void()> onChanged,
                                     std::function<void()> onBack);

} // namespace velnora
