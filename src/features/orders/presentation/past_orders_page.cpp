/*
 * Shows the orders that are neither waiting nor in preparation, as a table in a wide window and as
 * cards in a narrow one, with a detail dialog for printing and rejecting. Changes of the
 * controller, search, filter chip, sort or window width end in rebuild(), which filters the list,
 * lets the table sort it and picks the view. The cards take their order from the table, so the
 * table is filled in both layouts. Table and cards each remember the list they were built from and
 * are refilled only when it differs. The dialog keeps its own copy of the order.
 */
#include "features/orders/presentation/past_orders_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/click_control.h"
#include "core/widgets/click_once.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/orders/presentation/order_page_widgets.h"
#include "features/orders/presentation/order_rejection_dialog.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/printing/presentation/printer_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;
using namespace orderui;

namespace {

// These are positions in the column list of the constructor and in the values and sortValues of
// sortedShown(). Moving a column means changing all three together, since the cell painters look
// up their data by these numbers.
constexpr int statusColumn = 3;
constexpr int timeColumn = 4;
constexpr int printColumn = 5;
constexpr int actionsColumn = 6;

// A card that runs its action when clicked anywhere.
class ClickableCard : public QFrame {
public:
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Acts on the press, not on the release. The base handler still runs afterwards, so
        // onClick must leave the card alive until it returns.
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
        QFrame::mousePressEvent(event);
    }
};

QString printedText(bool printed)
{
    return printed ? u"Yazdırıldı"_s : u"Yazdırılmadı"_s;
}

QColor printedFill(bool printed)
{
    return QColor::fromRgba(printed ? green : amber);
}

QColor printedInk(bool printed)
{
    return printed ? QColor(Qt::white) : QColor::fromRgba(orderui::dark);
}

void paintPlatformCell(QPainter &painter, const QRect &rect, const QString &name, const QColor &platform,
                       const QColor &ink)
{
    // Saved and restored, so that the antialiasing, brush and pen set here do not carry over to
    // whatever is painted next with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The 28-pixel tile is centred on the row's height; the 18-pixel symbol sits 5 pixels in, as 5
    // + 18 + 5 = 28.
    const QRectF box(rect.left(), rect.center().y() - 14, 28, 28);
    QColor fill = platform;
    fill.setAlphaF(0.13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.drawPixmap(QPointF(box.left() + 5, box.top() + 5), IconFont::materialPixmap(deliverySymbol, 18, platform));
    painter.setPen(ink);
    // The text starts after the tile and a gap, 28 + 10 = 38, the same spacing platformRow() gives
    // the cards.
    const QRect textRect = rect.adjusted(38, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
    painter.restore();
}

// The platform cell as widgets (the narrow cards).
QWidget *platformRow(const OrderPreview &order, const PanelPalette &palette, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(platformTile(order, 28, 0.13, 6, false, row));
    layout->addWidget(label(order.platform, panelFont(13.5, QFont::DemiBold), palette.text(), row), 1);
    return row;
}

} // namespace

PastOrdersPage::PastOrdersPage(const PanelPalette &palette, PrinterController &printerController,
                               PastOrdersController &controller, QWidget *parent)
    : PanelPage(parent), palette_(palette), printer_(printerController), controller_(&controller)
{
    setObjectName(u"pastOrdersPage"_s);
    // A QWidget subclass paints the background from its style sheet only with this attribute;
    // restyle() relies on it for the page colour.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    panel_ = new QFrame(this);
    panel_->setObjectName(u"pastOrdersPanel"_s);
    outer->addWidget(panel_);
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(14);

    search_ = new SearchField(u"Ara..."_s, palette_, panel_);
    search_->setObjectName(u"pastOrderSearchField"_s);
    search_->setMaximumWidth(430);
    layout->addWidget(search_);

    auto *filterRow = new QHBoxLayout;
    filterRow->setSpacing(12);
    rejectedChip_ = new QPushButton(u"Reddedilenler"_s, panel_);
    rejectedChip_->setObjectName(u"rejectedOrdersFilter"_s);
    rejectedChip_->setCheckable(true);
    rejectedChip_->setCursor(Qt::PointingHandCursor);
    rejectedChip_->setMinimumHeight(34);
    filterRow->addWidget(rejectedChip_);
    rejectedSummary_ = new QLabel(panel_);
    rejectedSummary_->setObjectName(u"rejectedOrdersSummary"_s);
    filterRow->addWidget(rejectedSummary_);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);

    // One page each for spinner, error, table and cards; rebuild() alone decides which of them is
    // in front.
    stack_ = new QStackedLayout;
    auto *spinnerHost = new QWidget(panel_);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost);
    spinner_ = new Spinner(36, 3, palette_.accent(), spinnerHost);
    spinner_->setObjectName(u"pastOrdersSpinner"_s);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(spinnerHost);
    error_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, panel_);
    error_->setObjectName(u"pastOrdersError"_s);
    connect(error_, &ErrorRetryView::retryRequested, this, [this] {
        // The page holds the controller weakly, so a retry after the controller is gone does
        // nothing.
        if (controller_)
            fireAndForget(controller_->load(), "past orders load");
    });
    stack_->addWidget(error_);

    table_ = new DataTable(palette_,
                           {{u"Platform"_s, u"platform"_s, 240},
                            {u"Sipariş Kodu"_s, u"code"_s, 220},
                            {u"Tutar"_s, u"total"_s, 160, 0, Qt::AlignRight},
                            {u"Durum"_s, u"status"_s, 150},
                            {u"Saat"_s, u"time"_s, 230},
                            {u"Yazıcı"_s, u"printer"_s, 130},
                            {u"İşlemler"_s, u"actions"_s, 170, 0, Qt::AlignRight}},
                           panel_);
    table_->setObjectName(u"pastOrdersTable"_s);
    table_->setTableName(u"Geçmiş siparişler"_s);
    table_->setMinimumTableWidth(minimumTableWidth);
    table_->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    table_->setRowHeight(58);
    // Set before sortChanged is connected below. A signal sent from here would otherwise run
    // rebuild() while the card list and the footer do not exist yet.
    table_->setSort(timeColumn, false);
    table_->setCellPainter(0, [](QPainter &painter, const DataTableCell &cell) {
        // Column 0 carries a pair instead of a text: the platform's name and its colour, in the
        // order sortedShown() packs them.
        const QList<QVariant> parts = cell.row.value(0).toList();
        paintPlatformCell(painter, cell.rect, parts.value(0).toString(), parts.value(1).value<QColor>(),
                          cell.palette.text());
    });
    table_->setCellPainter(statusColumn, [](QPainter &painter, const DataTableCell &cell) {
        // The badge needs the status itself for its colour, not the label in the cell's value, so
        // it is read back from the sort value, where sortedShown() stores it as an int.
        const auto status = OrderPreviewStatus(cell.row.sortValue(statusColumn).toInt());
        paintBadge(painter, cell.rect, label(status), color(status));
    });
    table_->setCellPainter(printColumn, [](QPainter &painter, const DataTableCell &cell) {
        const bool printed = cell.row.sortValue(printColumn).toBool();
        paintBadge(painter, cell.rect, printedText(printed), printedFill(printed), printedInk(printed));
    });
    table_->setCellWidgetFactory(actionsColumn, [this](const DataTableRow &row, const PanelPalette &p, QWidget *parent) {
        auto *view = new QPushButton;
        view->setObjectName(u"viewPastOrder-"_s + row.id.toString());
        view->setToolTip(u"Görüntüle"_s);
        view->setCursor(Qt::PointingHandCursor);
        view->setFixedSize(38, 34);
        view->setIcon(IconFont::materialIcon(eyeSymbol, Qt::white));
        // The dark fill takes a light rim on the dark card.
        view->setStyleSheet(u"QPushButton { background: #111314; border: %1; border-radius: 8px; }"_s.arg(darkFillBorder(p)));
        // The handler keeps only the id; openDetail() looks the order up again at the click, so it
        // shows the order as the controller has it then.
        const qint64 id = row.id.toLongLong();
        connect(view, &QPushButton::clicked, this, [this, id] { openDetail(id); });
        return rightAlignedTableCell(view, parent);
    });
    table_->setPinnedColumns(2); // the print state beside the actions
    connect(table_, &DataTable::sortChanged, this, [this] { rebuild(); });
    connect(table_, &DataTable::rowActivated, this, [this](const QVariant &id) { openDetail(id.toLongLong()); });
    stack_->addWidget(table_);

    cards_ = new QScrollArea(panel_);
    cards_->setObjectName(u"mobilePastOrdersList"_s);
    cards_->setFrameShape(QFrame::NoFrame);
    cards_->setWidgetResizable(true);
    cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards_->setFocusPolicy(Qt::NoFocus); // its cards take the focus
    stack_->addWidget(cards_);
    layout->addLayout(stack_, 1);

    auto *footerRow = new QHBoxLayout;
    footer_ = new QLabel(panel_);
    footer_->setObjectName(u"pastOrdersFooter"_s);
    footerRow->addWidget(footer_, 1);
    previous_ = new QPushButton(u"Önceki"_s, panel_);
    previous_->setObjectName(u"pastOrdersPrevious"_s);
    next_ = new QPushButton(u"Sonraki"_s, panel_);
    next_->setObjectName(u"pastOrdersNext"_s);
    for (QPushButton *button : {previous_, next_}) {
        button->setEnabled(false); // no pages: always shown disabled
        button->setMinimumHeight(34);
        footerRow->addWidget(button);
    }
    layout->addLayout(footerRow);

    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(rejectedChip_, &QPushButton::toggled, this, [this](bool on) {
        rejectedOnly_ = on;
        rebuild();
    });
    // With the page as context the connection ends when the page is destroyed, so the lambda
    // cannot run on a dead page.
    connect(&controller, &ChangeNotifier::changed, this, [this] { rebuild(); });
    // Both calls come last because they touch nearly every widget made above. The first rebuild
    // also shows orders the controller already holds, without waiting for its next notification.
    restyle();
    rebuild();
}

QString PastOrdersPage::displayCode(const OrderPreview &order)
{
    // For table orders the first run of digits in table name, code and customer, in that order,
    // becomes the number. Table name "Salon 12" with code "A7" gives "Masa 12"; an empty table
    // name with the same code gives "Masa 7"; no digits at all give plain "Masa".
    if (order.platformCode == u"masa_qr") {
        static const QRegularExpression digits(u"[0-9]+"_s);
        const QString text = QStringList{order.tableName, order.code, order.customer}.join(u' ');
        const QRegularExpressionMatch match = digits.match(text);
        return match.hasMatch() ? u"Masa "_s + match.captured(0) : u"Masa"_s;
    }
    return u"#"_s + order.code;
}

QList<OrderPreview> PastOrdersPage::shownOrders(const QList<OrderPreview> &orders, bool rejectedOnly,
                                                const QString &search)
{
    // Folded once here and then compared with every order. A search of blanks trims to an empty
    // query, which filters nothing.
    const QString query = searchFolded(search.trimmed());
    QList<OrderPreview> shown;
    for (const OrderPreview &order : orders) {
        // Orders still waiting or in preparation are left out before any other filter, so neither
        // the search nor the chip can bring them back.
        if (order.status == OrderPreviewStatus::waiting || order.status == OrderPreviewStatus::preparing)
            continue;
        // What counts as rejected for this filter is a recorded reason, not the status: an order
        // without a reason is left out.
        if (rejectedOnly && order.rejectionReason.isEmpty())
            continue;
        // One matching field is enough. The displayed code is searched, not the stored one, so
        // "masa 12" is compared with the text the user sees. The customer's name is not compared
        // on its own; it can only count through the digits displayCode() takes from it.
        if (!query.isEmpty()
            && !(matchesSearch(order.platform, query) || matchesSearch(displayCode(order), query)
                 || matchesSearch(label(order.status), query) || matchesSearch(order.rejectionReason, query)))
            continue;
        shown.append(order);
    }
    return shown;
}

void PastOrdersPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    cardsBuiltFrom_.reset(); // the cards take the new colours
    restyle();
    rebuild();
}

void PastOrdersPage::restyle()
{
    // The object name in the selector keeps this background to the page itself; a bare QWidget
    // rule would also reach the children.
    setStyleSheet(u"QWidget#pastOrdersPage { background: %1; }"_s.arg(cssColor(palette_.background())));
    panel_->setStyleSheet(panelCardStyleSheet(u"pastOrdersPanel"_s, palette_, 14));
    search_->setPanelPalette(palette_);
    spinner_->setColor(palette_.accent());
    error_->setPanelPalette(palette_);
    table_->setPanelPalette(palette_);
    cards_->setStyleSheet(u"QScrollArea { background: transparent; }"_s + panelScrollBarStyleSheet(palette_));
    setLabelStyle(*footer_, panelFont(13, QFont::Normal), palette_.mutedText());
    setLabelStyle(*rejectedSummary_, panelFont(13, QFont::DemiBold), palette_.text());
    // The radius of 17 is half the chip's minimum height of 34, which makes its ends round. %4
    // fills both background and border of the checked state, so no edge shows around the red.
    rejectedChip_->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px; padding: 0 16px;"
        u" font-size: 13px; font-weight: 600; }"
        u"QPushButton:checked { background: %4; color: white; border-color: %4; }"_s.arg(
            cssColor(palette_.surface()), cssColor(palette_.text()), cssColor(controlEdge(palette_)),
            cssColor(QColor::fromRgba(0xFFE03131))));
    // Disabled: faded text and border on the dark palette as on the light one.
    QColor disabledText = palette_.isDark() ? QColor::fromRgba(0xFF6B7275) : palette_.hint();
    for (QPushButton *button : {previous_, next_}) {
        button->setStyleSheet(u"QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                              u" border-radius: 8px; padding: 0 14px; }"
                              u"QPushButton:disabled { color: %3; border-color: %4; }"_s.arg(
                                  cssColor(palette_.text()), cssColor(palette_.mutedText()), cssColor(disabledText),
                                  cssColor(palette_.border())));
    }
}

void PastOrdersPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The layout depends on the width of the top-level window, not of the page, so that window is
    // watched. The page may sit in another window when it is shown again; the filter then moves
    // there, and the old window no longer triggers rebuilds.
    if (window() != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    // While no window was watched, or the page was in another one, narrow_ may have gone stale;
    // the rebuild measures again.
    rebuild();
}

bool PastOrdersPage::eventFilter(QObject *watched, QEvent *event)
{
    // Rebuilds only when the resize crosses the limit: the new width's side is compared with
    // narrow_, the side used by the last rebuild. Dragging the window within one layout costs
    // nothing.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize
        && (watchedWindow_->width() < narrowWindowWidth) != narrow_)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

QList<OrderPreview> PastOrdersPage::sortedShown(const QList<OrderPreview> &shown)
{
    // Each row holds two parallel lists: values for display and sortValues for ordering. An
    // amount, for instance, is shown as formatted money but sorted as a number, which keeps 90
    // below 1000, where text would put "1000" first.
    QList<DataTableRow> rows;
    for (const OrderPreview &order : shown) {
        DataTableRow row;
        row.id = order.id;
        row.values = {QVariantList{order.platform, order.platformColor},
                      displayCode(order),
                      formatOrderMoney(order.total),
                      label(order.status),
                      order.createdAt,
                      printedText(order.isPrinted),
                      QVariant()};
        row.sortValues = {order.platform,
                          displayCode(order),
                          order.total,
                          int(order.status),
                          sortDate(order.createdAt, true),
                          order.isPrinted,
                          order.id};
        rows.append(row);
    }
    // The rows are handed over only when the filtered list differs from the last one. A change of
    // sorting alone skips this, as the table then has the same rows and only their order is new.
    if (tableBuiltFrom_ != shown) {
        tableBuiltFrom_ = shown;
        table_->setRows(rows);
    }
    QList<OrderPreview> sorted;
    // The table knows the sorted order only as ids, so each id is matched back to its order. The
    // scan stops at the first match, which takes ids to be unique within the list: two orders with
    // one id would yield the first of them twice.
    for (const QVariant &id : table_->rowIds()) {
        for (const OrderPreview &order : shown) {
            if (order.id == id.toLongLong()) {
                sorted.append(order);
                break;
            }
        }
    }
    return sorted;
}

void PastOrdersPage::rebuild()
{
    // Without a controller the page keeps what it last showed.
    if (!controller_)
        return;
    // Stored before anything is chosen below, because eventFilter() compares later widths with
    // this value.
    narrow_ = window()->width() < narrowWindowWidth;
    const QList<OrderPreview> shown = shownOrders(controller_->orders(), rejectedOnly_, search_->text());
    // Runs in the narrow layout too, since this call both fills the table and gives the cards
    // their order.
    const QList<OrderPreview> sorted = sortedShown(shown);

    if (rejectedOnly_) {
        // Count and sum cover the orders left after the search as well, so they agree with the
        // rows on screen. With the chip off the label is hidden and its old text does not matter.
        double sum = 0;
        for (const OrderPreview &order : shown)
            sum += order.total;
        rejectedSummary_->setText(u"%1 ret · %2"_s.arg(shown.size()).arg(formatOrderMoney(sum)));
    }
    rejectedSummary_->setVisible(rejectedOnly_);

    // Spinner and error appear only when there is nothing to show. A reload with rows on screen
    // leaves them in place, and if it fails they stay instead of giving way to the error. Loading
    // is tested first, so a retry replaces an earlier error with the spinner.
    if (controller_->isLoading() && shown.isEmpty()) {
        // The stack's page is the host widget that centres the spinner, not the spinner itself.
        stack_->setCurrentWidget(spinner_->parentWidget());
    } else if (controller_->errorMessage() && shown.isEmpty()) {
        error_->setText(*controller_->errorMessage());
        stack_->setCurrentWidget(error_);
    } else if (narrow_) {
        fillCards(sorted);
        stack_->setCurrentWidget(cards_);
    } else {
        stack_->setCurrentWidget(table_);
    }
    // There are no pages, so one count fills both places marked %1: 37 orders read as 1 to 37 of
    // 37.
    footer_->setText(shown.isEmpty() ? u"Kayıt bulunamadı"_s
                                     : u"Gösterilen 1 ile %1 · toplam %1 kayıt"_s.arg(shown.size()));
    previous_->setVisible(!narrow_);
    next_->setVisible(!narrow_);
}

void PastOrdersPage::fillCards(const QList<OrderPreview> &sorted)
{
    // After setPanelPalette() has reset the remembered list this comparison fails even for the
    // same orders, and the cards are made anew.
    if (cardsBuiltFrom_ == sorted)
        return;
    cardsBuiltFrom_ = sorted;
    // Created while the old list is still in the scroll area, before it is exchanged further down.
    const ScrollPositionKeeper keep(cards_, Qt::Vertical);
    auto *list = new QWidget;
    ClickControl::makeGroup(list);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(10);
    if (sorted.isEmpty()) {
        QLabel *empty = label(u"Kayıt bulunamadı"_s, panelFont(14, QFont::Normal), palette_.mutedText(), list);
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty, 1);
    }
    for (const OrderPreview &order : sorted) {
        auto *card = new ClickableCard;
        card->setParent(list);
        card->setObjectName(u"mobilePastOrder-"_s + QString::number(order.id));
        // An order without a code is announced by its id, so the name never starts blank.
        card->setAccessibleName(u"%1 siparişi, %2"_s.arg(order.code.isEmpty() ? QString::number(order.id) : order.code,
                                                          order.customer));
        card->setAccessibleDescription(u"Sipariş ayrıntısını açar"_s);
        card->setCursor(Qt::PointingHandCursor);
        // The selector names this one card. QLabel is a QFrame too, so a rule for QFrame alone
        // would put the border around every label inside.
        card->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
            card->objectName(), cssColor(palette_.surface()), cssColor(palette_.border())));
        card->onClick = [this, id = order.id] { openDetail(id); };
        // Runs the same onClick as a mouse press, so both ways end in openDetail() with this
        // card's id.
        ClickControl::install(card, [card] { card->onClick(); });
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 12, 14, 12);
        cardLayout->setSpacing(8);
        auto *first = new QHBoxLayout;
        first->addWidget(platformRow(order, palette_, card), 1);
        first->addWidget(badge(label(order.status), color(order.status), card));
        cardLayout->addLayout(first);
        cardLayout->addWidget(label(displayCode(order), panelFont(18, QFont::Bold), palette_.text(), card));
        auto *third = new QHBoxLayout;
        third->addWidget(label(order.createdAt, panelFont(13, QFont::Normal), palette_.mutedText(), card), 1);
        third->addWidget(label(formatOrderMoney(order.total), panelFont(14, QFont::Bold), palette_.text(), card));
        cardLayout->addLayout(third);
        auto *fourth = new QHBoxLayout;
        fourth->addWidget(badge(printedText(order.isPrinted), printedFill(order.isPrinted), card,
                                printedInk(order.isPrinted)));
        fourth->addStretch(1);
        fourth->addWidget(label(u"Detay"_s, panelFont(13, QFont::DemiBold), palette_.accent(), card));
        auto *chevron = new QLabel(card);
        chevron->setPixmap(IconFont::materialPixmap(chevronSymbol, 18, palette_.accent()));
        fourth->addWidget(chevron);
        cardLayout->addLayout(fourth);
        // Set after all rows are in, as findChildren() also reaches the labels nested in the
        // platform row. A press on a text then lands on the card behind it.
        for (QLabel *child : card->findChildren<QLabel *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(card);
    }
    layout->addStretch(1);
    // The old list is taken out first because setWidget() would delete the widget it replaces.
    retire(cards_->takeWidget());
    cards_->setWidget(list);
    // A widget put into a scroll area that is already visible stays hidden until it is shown
    // explicitly.
    list->show();
}

ModalOverlay *PastOrdersPage::openDetail(qint64 orderId)
{
    if (!controller_)
        return nullptr;
    // The id may come from a row or card whose order has since left the controller's list; no
    // dialog is opened then and the caller gets null.
    const auto found = std::find_if(controller_->orders().begin(), controller_->orders().end(),
                                    [orderId](const OrderPreview &o) { return o.id == orderId; });
    if (found == controller_->orders().end())
        return nullptr;
    // Copied, because the buttons act much later, when a reload may have replaced the controller's
    // list. Both actions work on the order as the dialog shows it.
    const OrderPreview order = *found;
    const PanelPalette &p = palette_;

    auto *card = new QFrame;
    card->setObjectName(u"pastOrderDetailDialog"_s);
    card->setFixedWidth(detailWidth);
    card->setStyleSheet(u"QFrame#pastOrderDetailDialog { background: %1; border-radius: 16px; }"_s.arg(
        cssColor(p.surface())));
    applyDialogCardShadow(card);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->setSpacing(14);
    outer->addWidget(label(u"Sipariş Detayı (Geçmiş)"_s, panelFont(19, QFont::DemiBold), p.text(), card));

    auto *scroll = new QScrollArea(card);
    scroll->setAccessibleName(u"Sipariş ayrıntısı"_s); // a Tab stop: the arrows scroll it
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s + panelScrollBarStyleSheet(p));
    auto *content = new QWidget(scroll);
    content->setObjectName(u"pastOrderDetailContent"_s);
    content->setStyleSheet(u"QWidget#pastOrderDetailContent { background: transparent; }"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(14);
    QList<QPair<QString, QString>> info{{u"Sipariş No"_s, u"#"_s + order.number},
                                        {u"Platform"_s, order.platform},
                                        {u"Toplam Tutar"_s, formatOrderMoney(order.total)},
                                        {u"Durum"_s, label(order.status)},
                                        {u"Saat"_s, order.createdAt}};
    // The three lines on the rejection come together or not at all, and the reason alone decides.
    if (!order.rejectionReason.isEmpty()) {
        info.append({u"Ret gerekçesi"_s, order.rejectionReason});
        info.append({u"Reddedilme zamanı"_s, order.rejectedAt});
        info.append({u"İşlemi yapan"_s, order.rejectedBy});
    }
    QFrame *orderInfo = infoSection(u"Sipariş Bilgileri"_s, info, p, 118, u"pastOrderInfo"_s);
    QFrame *customerInfo =
        infoSection(u"Müşteri Bilgileri"_s, {{u"Ad"_s, order.customer}, {u"Telefon"_s, order.phone}}, p, 118,
                    u"pastOrderCustomer"_s);
    layout->addWidget(new SwitchingRow(orderInfo, customerInfo, 620, 14, content));
    auto *rule = new QFrame(content);
    rule->setFixedHeight(1);
    rule->setStyleSheet(u"background: %1;"_s.arg(cssColor(p.border())));
    layout->addWidget(rule);
    layout->addWidget(label(u"Sipariş İçeriği"_s, panelFont(15, QFont::DemiBold), p.text(), content));
    QList<ItemLine> lines;
    for (const OrderPreviewItem &item : order.items)
        lines.append({item.name, item.quantity, item.amount()});
    layout->addWidget(itemsGrid(lines, p, 70, 120, content));
    // The total is the order's own figure, not the sum of the lines above it.
    QLabel *total = label(u"Toplam: "_s + formatOrderMoney(order.total), panelFont(16, QFont::Bold),
                          QColor::fromRgba(green), content);
    total->setObjectName(u"pastOrderDetailTotal"_s);
    layout->addWidget(total, 0, Qt::AlignRight);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The overlay comes once the card is complete; the buttons reach it through `holder`.
    auto holder = std::make_shared<QPointer<ModalOverlay>>();
    // The button is made only for orders that allow a rejection; the others get printing and
    // closing alone.
    if (order.canReject) {
        QPushButton *reject = actionButton(u"Siparişi Reddet"_s, cancelSymbol, Qt::transparent, p.text(), controlEdge(p),
                                           u"pastOrderRejectAction"_s, card);
        reject->setStyleSheet(reject->styleSheet() + tableSecondaryActionButtonStyle());
        ClickOnce::connect(
            reject, this,
            [this, holder, order] {
                // Closes the detail first, so that the rejection dialog does not open on top of
                // it. The pointer is null if the overlay is already gone.
                if (*holder)
                    (*holder)->finish(false);
                return rejectFromDetail(order);
            },
            "past order rejection");
        outer->addWidget(reject);
    }
    QPushButton *close = actionButton(u"Kapat"_s, 0, Qt::transparent, p.text(), controlEdge(p), u"pastOrderCloseAction"_s,
                                      card);
    connect(close, &QPushButton::clicked, this, [holder] {
        if (*holder)
            (*holder)->finish(false);
    });
    outer->addWidget(close);
    const QColor fill = p.isDark() ? QColor(Qt::white) : QColor::fromRgba(orderui::dark);
    const QColor ink = p.isDark() ? QColor::fromRgba(orderui::dark) : QColor(Qt::white);
    QPushButton *print = actionButton(order.isPrinted ? u"Tekrar Fiş Yazdır"_s : u"Fiş Yazdır"_s, printSymbol, fill,
                                      ink, fill, u"pastOrderPrintAction"_s, card);
    // Read once, when the dialog opens: a print that starts or ends afterwards does not change
    // this button.
    BusyControl::setEnabled(print, !printer_.printing());
    ClickOnce::connect(
        print, this,
        [this, holder, order] {
            if (*holder)
                (*holder)->finish(false);
            // The order is passed by value, so the coroutine has its own copy and needs neither
            // this lambda nor the closed dialog.
            return printFromDetail(order);
        },
        "past order print");
    outer->addWidget(print);

    // The content scrolls within what the window leaves.
    const QWidget *host = ModalOverlay::hostFor(this);
    // The layout is brought up to date before it is measured, as nothing has been shown yet.
    // Wrapped text makes the height depend on the width, hence the estimate for a given width; the
    // 54 taken off equals the side margins, 24 + 24, plus the content's right margin of 6.
    content->layout()->activate();
    const int wanted = content->layout()->hasHeightForWidth()
                           ? content->layout()->heightForWidth(detailWidth - 54)
                           : content->sizeHint().height();
    // A host 900 pixels high leaves 580 for the content, one of 400 still gets the least height of
    // 200, and without a host 800 is assumed, which gives 480. Content of 350 pixels under a limit
    // of 580 takes 350; longer content stops at the limit and scrolls.
    const int limit = std::max(200, (host ? host->height() : 800) - 320);
    scroll->setMinimumHeight(std::min(wanted, limit));
    auto *overlay = new ModalOverlay(this, card, true);
    *holder = overlay;
    // Measured again once laid out at its real width.
    QTimer::singleShot(0, scroll, [scroll, content, limit] {
        // The timer is bound to the scroll area and is dropped if the dialog closes first. If the
        // layout gives no positive height, the estimate above stands.
        const int height = content->layout()->totalHeightForWidth(content->width());
        if (height > 0)
            scroll->setMinimumHeight(std::min(height, limit));
    });
    return overlay;
}

QCoro::Task<void> PastOrdersPage::printFromDetail(OrderPreview order)
{
    if (!controller_)
        co_return;
    // The page may be destroyed while the print is awaited. The check after it must come before
    // any use of members, printer_ included.
    QPointer<PastOrdersPage> self(this);
    const bool printed = co_await controller_->printByHand(printer_, std::move(order));
    if (!self)
        co_return;
    // The printer's last error is used when there is one; otherwise a general text tells of the
    // failure.
    const QString message = printed ? u"Online sipariş fişi yazıcıya gönderildi."_s
                                    : printer_.lastError().value_or(u"Fiş yazdırılamadı."_s);
    SnackBar::showMessage(this, message, SnackBarMode::afterShown);
}

QCoro::Task<void> PastOrdersPage::rejectFromDetail(OrderPreview order)
{
    // The two functions below capture this weak pointer and the id instead of the page, so they do
    // not depend on the page while the dialog is open.
    QPointer<PastOrdersController> controller = controller_;
    const qint64 id = order.id;
    // Named, not temporaries of the co_await expression: g++ 12 may destroy those twice.
    RejectionOptionsLoader loader = [controller, id]() -> QCoro::Task<RejectionOptions> {
        // Thrown inside a coroutine, the exception is kept in the task and reaches whoever awaits
        // it.
        if (!controller)
            throw std::runtime_error("the past orders are gone");
        // Captures live in the lambda object, not in the coroutine's frame. They are read here
        // before the coroutine suspends and not touched afterwards; the action below does the
        // same, and added code should keep to it.
        co_return co_await controller->rejectionOptions(id);
    };
    RejectionAction action = [controller, id](OrderRejection rejection) -> QCoro::Task<void> {
        if (!controller)
            throw std::runtime_error("the past orders are gone");
        co_await controller->reject(id, std::move(rejection));
    };
    // Nothing follows the await, so no member is used after the dialog ends and the page needs no
    // check as in printFromDetail().
    co_await showOrderRejectionDialog(this, std::move(loader), order, std::move(action), palette_);
}

} // namespace velnora
