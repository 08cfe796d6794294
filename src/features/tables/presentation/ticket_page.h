#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/tables/domain/table_preview.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTabWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace velnora {

class ErrorRetryView;
class NetworkImageLoader;
class OfflineFirstTicketsRepository;
class OrdersRepository;
class PrinterController;
class SearchField;
class TicketController;

namespace ticket_page_detail {
class CategoryBar;
class ProductGrid;
} // namespace ticket_page_detail

// The ticket screen of one table: the product picker (category bar, search, product grid) and the
// ticket panel (lines with their quantity buttons, the sums, payment, save, print, move and close).
// Every change goes through the screen's own TicketController, created for the table and disposed
// with the screen. A table id below 1 shows a demonstration on a small built-in catalogue whose
// lines live only in memory.
class TicketPage : public PanelPage {
    Q_OBJECT
public:
    enum class Layout { narrow, stacked, sideBySide };

    static constexpr int narrowBelow = 700;       // full width
    static constexpr int sideBySideFrom = 980;    // width inside the outer margins
    static constexpr int outerMargin = 28;
    static constexpr int ticketPanelWidth = 400;  // side by side
    static constexpr int ticketPanelHeight = 660; // stacked
    static constexpr int categoryScrollStep = 320;
    static constexpr int categoryScrollMs = 260;
    static inline const QString allCategories = QStringLiteral("Tümü");

    // `imageLoader` fetches the tiles' product images; without one every tile shows its fallback.
    TicketPage(const TablePreview &table, const PanelPalette &palette, std::function<void()> onBack,
               OfflineFirstTicketsRepository &repository, std::function<void()> onChanged,
               PrinterController &printerController, OrdersRepository &ordersRepository,
               NetworkImageLoader *imageLoader = nullptr, QWidget *parent = nullptr);
    ~TicketPage() override;

    void setPanelPalette(const PanelPalette &palette) override;

    static Layout layoutFor(int fullWidth);
    // Columns of the product grid for its own width: 4 from 680, 3 from 500, else 2.
    static int gridColumnsFor(int gridWidth);
    // The catalogue products shown for a category text and a search text.
    static QList<TicketProduct> filteredProducts(const TicketCatalog &catalog, const QString &category,
                                                 const QString &search);
    // "Tümü", then the catalogue's category titles as they come.
    static QStringList categories(const TicketCatalog &catalog);

    TicketController *controller() const { return controller_.get(); }
    Layout currentLayout() const { return layout_; }
    const QString &selectedCategory() const { return selectedCategory_; }
    bool isLoadingQrOrders() const { return loadingQrOrders_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onControllerChanged();
    void refresh();
    void applyLayout();
    // The stacked ticket panel as high as the screen shows, up to its full height.
    void fitStackedPanel();
    void buildProductsPanel();
    void setProductsForm(bool compact, bool shrinkWrap);
    void rebuildProducts();
    void rebuildTicketPanel();
    void appendLineViews(QPointer<QWidget> column, QList<TicketItem> items, int from, quint64 generation, int offset);
    // The keyboard focus of the ticket panel over a rebuild: noted before the old panel goes, given
    // to the control built in its place (a line's control on the same line, or on the line that
    // took its place when it went) once that one is there.
    void notePanelFocus();
    void restorePanelFocus();
    void updateHeader();
    void applyPalette();
    void scrollCategories(int delta);
    void selectCategory(const QString &category);
    void takeFocus();
    void leave();
    // For the dialogs: the ticket-changed callback and the way back, both safe once this is gone.
    std::function<void()> changedCallback();
    std::function<void()> backCallback();

    // The ticket shown: the controller's snapshot, or the demonstration's.
    const TicketSnapshot *ticket() const;
    bool isBusy() const;

    QCoro::Task<void> addProduct(TicketProduct product);
    QCoro::Task<void> changeQuantity(TicketItem item, qint64 quantity);
    QCoro::Task<void> deleteItem(TicketItem item);
    QCoro::Task<void> undo();
    QCoro::Task<void> redo();
    QCoro::Task<void> printCurrentTicket();
    QCoro::Task<void> closeTicket();
    QCoro::Task<void> showQrOrders();
    void saveTicket();
    void afterMutation(bool ok, const QString &successText);
    void returnToTablesWhenEmpty(bool ok);
    void openPayment();
    void openMoveTable();
    void openOrderInfo();
    void editItem(const TicketItem &item);

    // Demonstration mode.
    void demoAdd(const TicketProduct &product);
    void demoQuantity(const TicketItem &item, qint64 quantity);
    void demoDelete(const TicketItem &item);
    void demoTotals();

    TablePreview table_;
    PanelPalette palette_;
    std::function<void()> onBack_;
    std::function<void()> onChanged_;
    PrinterController &printerController_;
    OrdersRepository &ordersRepository_;
    NetworkImageLoader *imageLoader_;
    std::unique_ptr<TicketController> controller_;
    std::optional<TicketSnapshot> demo_;

    QString selectedCategory_ = allCategories;
    bool loadingQrOrders_ = false;
    Layout layout_ = Layout::sideBySide;
    bool layoutBuilt_ = false;

    QStackedLayout *stack_ = nullptr;
    QWidget *spinnerView_ = nullptr;
    ErrorRetryView *errorView_ = nullptr;
    QWidget *content_ = nullptr; // "ticketPage", holds one layout at a time
    QPointer<QWidget> arrangement_;

    // Products panel.
    QWidget *productsPanel_ = nullptr;
    QVBoxLayout *productsLayout_ = nullptr;
    QToolButton *backButton_ = nullptr;
    QLabel *title_ = nullptr;
    QToolButton *undoButton_ = nullptr;
    QToolButton *redoButton_ = nullptr;
    QPushButton *qrButton_ = nullptr;
    QWidget *headerRow_ = nullptr;
    SearchField *search_ = nullptr;
    ticket_page_detail::CategoryBar *categoryBar_ = nullptr;
    ticket_page_detail::ProductGrid *grid_ = nullptr;
    QScrollArea *gridScroll_ = nullptr;
    bool compact_ = false;
    // What the tiles show now.
    bool productsBuilt_ = false;
    TicketCatalog shownCatalog_;
    QString shownCategory_;
    QString shownQuery_;
    PanelPalette shownPalette_{false};
    bool shrinkWrap_ = false;
    QVariantAnimation *categoryAnimation_ = nullptr;

    // Ticket panel.
    QWidget *ticketPanel_ = nullptr;
    QPointer<QWidget> ticketBody_;
    quint64 linesGeneration_ = 0; // batches of an older rebuild stop
    bool linesComplete_ = true;   // every line of the shown ticket is built
    struct PanelFocus {
        QString control; // its object name; empty: no focus to give back
        qint64 line = -1; // the id of the line it belongs to, if any
        int index = -1;   // that line's place in the list
    };
    PanelFocus panelFocus_;
    static constexpr int lineBatch = 24;
    QTabWidget *tabs_ = nullptr;
};

} // namespace velnora
