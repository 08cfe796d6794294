#pragma once

#include "core/theme/panel_palette.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>

#include <functional>

class QString;
class QWidget;

namespace velnora {

class OrdersRepository;
class TicketController;

// The dialogs of the ticket screen. Each opens an in-window modal over `host` (the screen) and
// runs its flow to the end on its own; a flow goes on after a wait only while `host` exists.
// Outcomes are reported in a snack bar of the host that hides the one shown first.

// The common report of an operation: `onChanged` first, then the snack bar with `success`, or
// the controller's error text ("İşlem tamamlanamadı." when it has none or an empty one).
void afterTicketMutation(QWidget *host, bool ok, const QString &success, const TicketController &controller,
                         const std::function<void()> &onChanged);

// "Ürün Düzenle": the variant, options and note of an unpaid line, saved through `customize`.
// Nothing happens when the catalogue has no product of the line.
void showTicketItemEditor(QWidget *host, const PanelPalette &palette, TicketController &controller,
                          const TicketItem &item, std::function<void()> onChanged);

// "Ödeme Al": pays the ticked unpaid lines, or one share of them as an amount. Nothing is shown
// without an open order or an unpaid line. `onBack` runs when a payment left no open order.
void showTicketPayment(QWidget *host, const PanelPalette &palette, TicketController &controller,
                       std::function<void()> onChanged, std::function<void()> onBack);

// The demonstration mode's payment dialog: shows `localTotal` and takes nothing.
void showLocalTicketPayment(QWidget *host, const PanelPalette &palette, double localTotal = 0);

// "Adisyon Bilgileri": person count, waiter and note of the open order.
void showTicketOrderInfo(QWidget *host, const PanelPalette &palette, TicketController &controller,
                         std::function<void()> onChanged);

// "Masayı Taşı": moves the open order to one of the snapshot's empty tables; `onBack` after a move.
void showTicketMoveTable(QWidget *host, const PanelPalette &palette, TicketController &controller,
                         std::function<void()> onChanged, std::function<void()> onBack);

// The demonstration mode's move dialog; moves nothing.
void showLocalTicketMoveTable(QWidget *host, const PanelPalette &palette);

// "Adisyondaki QR Siparişleri": the table's QR orders, one of which may be rejected through the
// shared rejection dialog; the ticket then reloads, and `onBack` runs when nothing is left of it.
// Completes when the whole flow has ended (so the screen can show its button as loading until
// then); never throws. One flow per host at a time: a start while one runs completes at once.
QCoro::Task<void> showTicketQrOrders(QWidget *host, const PanelPalette &palette, TicketController &controller,
                                     OrdersRepository &ordersRepository, std::function<void()> onChanged,
                                     std::function<void()> onBack);
// Whether a QR orders flow of `host` runs.
bool isTicketQrOrdersLoading(const QWidget *host);

} // namespace velnora
