#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace velnora {

class DataTable;
class ErrorRetryView;
class ModalOverlay;
class OfflineFirstTicketsRepository;
class PastTicketsController;
class PrinterController;
class SearchField;
class Spinner;

// "Masa Yönetimi" / "Geçmiş Adisyonlar": the closed tickets, searched by order code and table
// name and sorted by any column but the actions; a row opens the ticket's detail, from which its
// receipt is printed again. The page owns its controller and starts loading at once.
class PastTicketsPage : public PanelPage {
    Q_OBJECT
public:
    enum Column { codeColumn, tableColumn, openedColumn, closedColumn, totalColumn, actionsColumn };
    static constexpr int detailWidth = 680;

    PastTicketsPage(const PanelPalette &palette, std::function<void()> onBack, PrinterController &printerController,
                    OfflineFirstTicketsRepository &repository, QWidget *parent = nullptr);
    ~PastTicketsPage() override;

    // Recolours the page and an open detail dialog; search, sort and the dialog stay.
    void setPanelPalette(const PanelPalette &palette) override;

    PastTicketsController &controller() const { return *controller_; }
    // The tickets shown: those matching the search, in the sort order.
    QList<PastTicketSummary> shownTickets() const;
    int sortColumn() const { return sortColumn_; }
    bool isSortAscending() const { return sortAscending_; }
    DataTable *table() const { return table_; }

    // Reads a ticket's detail and shows it while the page is still there.
    QCoro::Task<void> openDetails(qint64 ticketId);
    ModalOverlay *showDetails(const TicketReceipt &receipt);
    // Prints the receipt again and reports the outcome behind the snack bar shown.
    QCoro::Task<bool> print(TicketReceipt receipt);

private:
    void rebuild();
    void applyPalette();

    PanelPalette palette_;
    std::function<void()> onBack_;
    PrinterController &printer_;
    PastTicketsController *controller_ = nullptr;
    int sortColumn_ = closedColumn;
    bool sortAscending_ = false;
    QList<PastTicketSummary> shown_;

    SearchField *search_ = nullptr;
    QPushButton *reload_ = nullptr;
    QPushButton *back_ = nullptr;
    QStackedLayout *body_ = nullptr;
    QWidget *spinnerHost_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *error_ = nullptr;
    QLabel *empty_ = nullptr;
    QFrame *card_ = nullptr;
    DataTable *table_ = nullptr;
    QPointer<QFrame> openDialog_;
};

} // namespace velnora
