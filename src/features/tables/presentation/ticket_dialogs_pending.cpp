// Stand-ins until the ticket screen's dialogs are built: each says so in a snack bar.
#include "features/tables/presentation/ticket_dialogs.h"

#include "core/widgets/snack_bar.h"

namespace velnora {

namespace {
// Shared answer of the functions below: one snack bar over the screen passed as `host`. The
// palette, controller and callbacks they receive stay untouched, so the ticket does not change and
// neither `onChanged` nor `onBack` runs.
void notYet(QWidget *host)
{
    SnackBar::showMessage(host, QStringLiteral("Bu işlem bu sürümde henüz kullanılamıyor."));
}
} // namespace

void showTicketItemEditor(QWidget *host, const PanelPalette &, TicketController &, const TicketItem &,
                          std::function<void()>)
{
    notYet(host);
}

void showTicketPayment(QWidget *host, const PanelPalette &, TicketController &, std::function<void()>,
                       std::function<void()>)
{
    notYet(host);
}

void showLocalTicketPayment(QWidget *host, const PanelPalette &)
{
    notYet(host);
}

void showTicketOrderInfo(QWidget *host, const PanelPalette &, TicketController &, std::function<void()>)
{
    notYet(host);
}

void showTicketMoveTable(QWidget *host, const PanelPalette &, TicketController &, std::function<void()>,
                         std::function<void()>)
{
    notYet(host);
}

void showLocalTicketMoveTable(QWidget *host, const PanelPalette &)
{
    notYet(host);
}

QCoro::Task<void> showTicketQrOrders(QWidget *host, const PanelPalette &, TicketController &, OrdersRepository &,
                                     std::function<void()>, std::function<void()>)
{
    notYet(host);
    // Makes the function a coroutine, which is how the returned task comes into being. The task
    // finishes right after the message, so a screen awaiting it can take its button out of the
    // loading state at once.
    co_return;
}

} // namespace velnora
