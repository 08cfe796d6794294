#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/orders/domain/order_preview.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace velnora {

class DataTable;
class ErrorRetryView;
class ModalOverlay;
class PastOrdersController;
class PrinterController;
class SearchField;
class Spinner;

// "Geçmiş Siparişler": orders no longer in work, searchable and sortable, with the
// "Reddedilenler" filter, a detail dialog, printing and rejection (cards below a 700 window).
class PastOrdersPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int narrowWindowWidth = 700;
    static constexpr int minimumTableWidth = 1250;
    static constexpr int detailWidth = 780;

    PastOrdersPage(const PanelPalette &palette, PrinterController &printerController,
                   PastOrdersController &controller, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette) override;

    // "Masa" and the first digits of a table QR order, else "#" and the code.
    static QString displayCode(const OrderPreview &order);
    // The orders shown: not waiting or preparing, rejected ones only with the filter, matching
    // the search; unsorted.
    static QList<OrderPreview> shownOrders(const QList<OrderPreview> &orders, bool rejectedOnly, const QString &search);

    bool isNarrow() const { return narrow_; }
    bool rejectedOnly() const { return rejectedOnly_; }
    DataTable *table() const { return table_; }

    // Opens the detail dialog of an order of the list.
    ModalOverlay *openDetail(qint64 orderId);
    QCoro::Task<void> printFromDetail(OrderPreview order);
    QCoro::Task<void> rejectFromDetail(OrderPreview order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void restyle();
    void fillCards(const QList<OrderPreview> &sorted);
    QList<OrderPreview> sortedShown(const QList<OrderPreview> &shown);

    PanelPalette palette_;
    PrinterController &printer_;
    QPointer<PastOrdersController> controller_;
    bool rejectedOnly_ = false;
    bool narrow_ = false;
    // The orders the table's rows and the cards were last built from: the same again (a reload
    // that brings no change) leaves them and their controls as they are.
    std::optional<QList<OrderPreview>> tableBuiltFrom_;
    std::optional<QList<OrderPreview>> cardsBuiltFrom_;
    QPointer<QWidget> watchedWindow_;

    QWidget *panel_ = nullptr;
    SearchField *search_ = nullptr;
    QPushButton *rejectedChip_ = nullptr;
    QLabel *rejectedSummary_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *error_ = nullptr;
    DataTable *table_ = nullptr;
    QScrollArea *cards_ = nullptr;
    QLabel *footer_ = nullptr;
    QPushButton *previous_ = nullptr;
    QPushButton *next_ = nullptr;
};

} // namespace velnora
