/*
 * Shows the active orders as a searchable list of cards next to a detail pane, from which an order
 * is accepted, marked ready, printed or rejected. The controller holds the orders; the page keeps
 * a copy of the selected one and looks it up again by id at each change signal. List and detail
 * are then built anew rather than updated in place. Both panels exist once and move between a wide
 * row and a narrow scrolling column when the width crosses a limit. The actions are coroutines
 * that can outlast the page or the controller, so they check both through guarded pointers after
 * waiting.
 */
#include "features/orders/presentation/active_orders_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/click_control.h"
#include "core/widgets/click_once.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/order_page_widgets.h"
#include "features/orders/presentation/order_rejection_dialog.h"
#include "features/printing/presentation/printer_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;
using namespace orderui;

namespace {

// The list has a fixed width in the wide layout and a fixed height in the narrow one. The height
// is needed there because the list scrolls by itself inside a column that scrolls too.
constexpr int listWidth = 360;
constexpr int narrowListHeight = 390;

// A card that selects its order when clicked anywhere.
class OrderCard : public QFrame {
public:
    // Called on the press of the left button, not on its release. It may rebuild the list this
    // card belongs to.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
        // Runs on this card after onClick may have replaced the whole list, so the card has to
        // outlive its own handler. That is why rebuildList() retires the old cards instead of
        // deleting them.
        QFrame::mousePressEvent(event);
    }
};

// Decides both which orders the list shows and whether the detail has a status button. A ready
// order therefore leaves the list, yet stays open in the detail while the controller still holds
// it.
bool isActiveStatus(OrderPreviewStatus status)
{
    return status == OrderPreviewStatus::waiting || status == OrderPreviewStatus::preparing;
}

QScrollArea *makeScroll(QWidget *parent, const PanelPalette &palette)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar off, anything wider
    // would be cut, so long texts have to wrap or elide.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A first style only: restyle() replaces it on the page's three scroll areas and has to repeat
    // whatever must last.
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s + panelScrollBarStyleSheet(palette));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setAttribute(Qt::WA_TranslucentBackground);
    return scroll;
}

// The description of an order line: name, variant, options and note on lines of their own.
QString lineDescription(const OrderPreviewItem &item)
{
    // Blank parts add no line. Name "Pide", variant "Büyük", option "Acı" and note "az" give five
    // lines: "Pide", "Büyük", "Seçenekler:", "- Acı", "Not: az".
    QStringList lines{item.name};
    if (!item.variant.trimmed().isEmpty())
        lines << item.variant.trimmed();
    if (!item.options.isEmpty()) {
        lines << u"Seçenekler:"_s;
        for (const QString &option : item.options)
            lines << u"- "_s + option;
    }
    if (!item.note.trimmed().isEmpty())
        lines << u"Not: "_s + item.note.trimmed();
    return lines.join(u'\n');
}

} // namespace

ActiveOrdersPage::ActiveOrdersPage(const PanelPalette &palette, PrinterController &printerController,
                                   ActiveOrdersController &controller, std::function<void(qint64)> onOrderAccepted,
                                   QWidget *parent)
    : PanelPage(parent), palette_(palette), printer_(printerController), controller_(&controller),
      onOrderAccepted_(std::move(onOrderAccepted))
{
    setObjectName(u"activeOrdersPage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    // Shows one host at a time, the wide row or the narrow column; applyLayout() picks it and
    // moves the panels there.
    stack_ = new QStackedLayout(this);

    wideHost_ = new QWidget(this);
    auto *row = new QHBoxLayout(wideHost_);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(22);
    stack_->addWidget(wideHost_);

    narrowScroll_ = makeScroll(this, palette_);
    narrowScroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    auto *column = new QWidget(narrowScroll_);
    narrowColumn_ = new QVBoxLayout(column);
    narrowColumn_->setContentsMargins(16, 16, 16, 16);
    narrowColumn_->setSpacing(18);
    narrowScroll_->setWidget(column);
    stack_->addWidget(narrowScroll_);

    listPanel_ = new QFrame(this);
    listPanel_->setObjectName(u"activeOrdersList"_s);
    auto *listLayout = new QVBoxLayout(listPanel_);
    listLayout->setContentsMargins(14, 14, 14, 14);
    listLayout->setSpacing(12);
    search_ = new SearchField(u"Sipariş ara"_s, palette_, listPanel_);
    search_->setObjectName(u"activeOrderSearchField"_s);
    listLayout->addWidget(search_);
    listScroll_ = makeScroll(listPanel_, palette_);
    listScroll_->setFocusPolicy(Qt::NoFocus); // its cards take the focus
    listLayout->addWidget(listScroll_, 1);

    detailPanel_ = new QFrame(this);
    detailPanel_->setObjectName(u"activeOrderPane"_s);
    detailLayout_ = new QVBoxLayout(detailPanel_);
    detailLayout_->setContentsMargins(20, 20, 20, 20);
    detailScroll_ = makeScroll(this, palette_);
    detailScroll_->setAccessibleName(u"Sipariş ayrıntısı"_s); // a Tab stop: the arrows scroll it

    // Typing rebuilds the list alone. The selected order stays open in the detail even when the
    // search hides its card.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    connect(&controller, &ChangeNotifier::changed, this, &ActiveOrdersPage::controllerChanged);

    // The order matters: all widgets exist by now, applyLayout() sets the wide or narrow mode, and
    // rebuildDetail() reads that mode to choose its scroll bar.
    restyle();
    applyLayout();
    rebuildList();
    rebuildDetail();
}

// Builds the title from the table number for table QR orders and from the order code for the
// others. A code that already starts with "MASA" gets no "#": "MASA-3" stays as it is, "A12"
// becomes "#A12".
QString ActiveOrdersPage::cardTitle(const OrderPreview &order)
{
    if (order.platformCode == u"masa_qr") {
        static const QRegularExpression table(u"MASA\\s*\\d+"_s, QRegularExpression::CaseInsensitiveOption);
        // The first match wins, so the table name goes before the customer, address and code. A
        // table name "Masa 12" gives "#MASA 12"; when no field has a number after the word, the
        // title is "#MASA".
        const QString text = QStringList{order.tableName, order.customer, order.address, order.code}.join(u' ');
        const QRegularExpressionMatch match = table.match(text);
        return u"#"_s + (match.hasMatch() ? turkishUpper(match.captured(0)) : u"MASA"_s);
    }
    return order.code.startsWith(u"MASA"_s) ? order.code : u"#"_s + order.code;
}

// Keeps the order of the given list and copies the entries that are active and match. Query and
// fields go through the shared search helpers, so both sides are compared in the same folded form.
QList<OrderPreview> ActiveOrdersPage::shownOrders(const QList<OrderPreview> &orders, const QString &search)
{
    const QString query = searchFolded(search.trimmed());
    QList<OrderPreview> shown;
    for (const OrderPreview &order : orders) {
        if (!isActiveStatus(order.status))
            continue;
        // A blank search passes every active order. Otherwise one matching field out of code,
        // number, customer and platform is enough.
        if (!query.isEmpty()
            && !(matchesSearch(order.code, query) || matchesSearch(order.number, query)
                 || matchesSearch(order.customer, query) || matchesSearch(order.platform, query)))
            continue;
        shown.append(order);
    }
    return shown;
}

// Takes the order afresh from the controller, since the card that was clicked knows only the id.
// If that id has left the list meanwhile, the present selection stays untouched.
void ActiveOrdersPage::selectOrder(qint64 orderId)
{
    if (!controller_)
        return;
    for (const OrderPreview &order : controller_->orders()) {
        if (order.id == orderId) {
            // Set before the two rebuilds, because the list reads it to mark the card and the
            // detail to fill the pane.
            selected_ = order;
            rebuildList();
            rebuildDetail();
            return;
        }
    }
}

void ActiveOrdersPage::controllerChanged()
{
    if (selected_ && controller_) {
        // Stays empty when the id is no longer in the list, which clears the selection and brings
        // up the empty pane. The search runs over all the controller's orders, not the filtered
        // ones, so a search text never closes the detail.
        std::optional<OrderPreview> fresh;
        for (const OrderPreview &order : controller_->orders()) {
            if (order.id == selected_->id) {
                fresh = order;
                break;
            }
        }
        selected_ = fresh;
    }
    rebuildList();
    rebuildDetail();
}

// Cards and detail take their colours while they are built, so a new palette needs both rebuilt
// besides the style sheets. An equal palette returns early and spares that work.
void ActiveOrdersPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    restyle();
    rebuildList();
    rebuildDetail();
}

void ActiveOrdersPage::restyle()
{
    // Bound to the object name, so the background does not spread to the child widgets.
    setStyleSheet(u"QWidget#activeOrdersPage { background: %1; }"_s.arg(cssColor(palette_.background())));
    listPanel_->setStyleSheet(panelCardStyleSheet(u"activeOrdersList"_s, palette_, 14));
    detailPanel_->setStyleSheet(panelCardStyleSheet(u"activeOrderPane"_s, palette_, 14));
    search_->setPanelPalette(palette_);
    const QString bars = panelScrollBarStyleSheet(palette_);
    // The scroll areas and the card host stay transparent to let the panel or page behind them
    // show through. The selector names the host that rebuildList() creates, so the two names must
    // stay equal.
    for (QScrollArea *scroll : {listScroll_, detailScroll_, narrowScroll_})
        scroll->setStyleSheet(u"QScrollArea { background: transparent; }"
                              u" QScrollArea > QWidget > QWidget#activeOrderCards { background: transparent; }"_s + bars);
}

void ActiveOrdersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit moves the panels; resizing on the same side of it leaves the layout
    // alone.
    if ((width() >= wideWidth) != wide_)
        applyLayout();
}

// Moves the two panels into the host that fits the width. Calling it again without a change of
// mode does nothing, but the first call always goes through because layoutMade_ is still false,
// whatever wide_ holds.
void ActiveOrdersPage::applyLayout()
{
    const bool wide = width() >= wideWidth;
    if (layoutMade_ && wide == wide_)
        return;
    wide_ = wide;
    layoutMade_ = true;
    auto *row = static_cast<QHBoxLayout *>(wideHost_->layout());
    if (wide) {
        // This only takes the panels out of the layout and is harmless on the first run, when they
        // are not in it yet. Their new parents come with setWidget() and addWidget() below.
        narrowColumn_->removeWidget(listPanel_);
        narrowColumn_->removeWidget(detailPanel_);
        detailScroll_->setWidget(detailPanel_);
        // Lifts the fixed height of the narrow mode before the width is fixed. Without this the
        // list would stay 390 pixels high in the wide row; the narrow branch lifts the width of
        // 360 in the same way.
        listPanel_->setMinimumHeight(0);
        listPanel_->setMaximumHeight(QWIDGETSIZE_MAX);
        listPanel_->setFixedWidth(listWidth);
        row->addWidget(detailScroll_, 1);
        row->addWidget(listPanel_);
        stack_->setCurrentWidget(wideHost_);
    } else {
        // takeWidget() hands the panel back without deleting it, so that the column can take it
        // over. On a first run in narrow mode the scroll area does not hold the panel yet, hence
        // the check.
        if (detailScroll_->widget() == detailPanel_)
            detailScroll_->takeWidget();
        row->removeWidget(detailScroll_);
        row->removeWidget(listPanel_);
        detailScroll_->setParent(wideHost_);
        listPanel_->setMinimumWidth(0);
        listPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
        listPanel_->setFixedHeight(narrowListHeight);
        narrowColumn_->addWidget(listPanel_);
        narrowColumn_->addWidget(detailPanel_);
        narrowColumn_->addStretch(0);
        stack_->setCurrentWidget(narrowScroll_);
    }
    // Qt hides a widget when its parent changes, so both panels have to be shown again after the
    // move.
    detailPanel_->show();
    listPanel_->show();
}

// Builds a new content widget for the present orders, search text and selection, then swaps it in.
// Spinner, error and empty text appear only when there is no card to show, so a reload or a failed
// load leaves the existing cards in view.
void ActiveOrdersPage::rebuildList()
{
    // Lives until the function returns and so spans the swap of the content widget below.
    const ScrollPositionKeeper keep(listScroll_, Qt::Vertical);
    auto *content = new QWidget;
    content->setObjectName(u"activeOrderCards"_s);
    ClickControl::makeGroup(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(12);
    const QList<OrderPreview> shown = controller_ ? shownOrders(controller_->orders(), search_->text()) : QList<OrderPreview>();
    // The test is on the filtered list: while a load runs, a search without a match shows the
    // spinner too, and after a failed load it shows the error rather than the "no match" text.
    if (controller_ && controller_->isLoading() && shown.isEmpty()) {
        auto *spinner = new Spinner(32, 3, palette_.accent(), content);
        spinner->setObjectName(u"activeOrdersSpinner"_s);
        layout->addStretch(1);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addStretch(1);
    } else if (controller_ && controller_->errorMessage() && shown.isEmpty()) {
        auto *error = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, content);
        error->setObjectName(u"activeOrdersError"_s);
        error->setText(*controller_->errorMessage());
        // The slot cannot wait for the load, so the task is let go. Its outcome comes back through
        // the controller's change signal, which rebuilds this list.
        connect(error, &ErrorRetryView::retryRequested, this, [this] {
            if (controller_)
                fireAndForget(controller_->load(), "active orders load");
        });
        layout->addWidget(error, 1);
    } else if (shown.isEmpty()) {
        QLabel *empty = label(u"Eşleşen sipariş bulunamadı."_s, panelFont(14, QFont::Normal), palette_.mutedText(), content);
        empty->setObjectName(u"noActiveOrderMatches"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        layout->addStretch(1);
        layout->addWidget(empty);
        layout->addStretch(1);
    } else {
        for (const OrderPreview &order : shown)
            layout->addWidget(buildCard(order, content));
        // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
        layout->addStretch(1);
    }
    // The old cards go later: one of them may be handling the click that got here.
    retire(listScroll_->takeWidget());
    // The old content had to be taken out first, because setWidget() deletes the widget it
    // replaces at once. A widget set while the scroll area is visible also needs its own show().
    listScroll_->setWidget(content);
    content->show();
}

// Builds the card as a snapshot of the order; later changes reach the screen through a new card.
// The order id is part of the object names, which keeps them distinct and lets the style below
// address one card.
QWidget *ActiveOrdersPage::buildCard(const OrderPreview &order, QWidget *parent)
{
    const QString id = QString::number(order.id);
    auto *card = new OrderCard;
    card->setParent(parent);
    card->setObjectName(u"activeOrderCard-"_s + id);
    // An order without a code is announced by its id, so the accessible name does not begin with
    // an empty part.
    card->setAccessibleName(u"%1 siparişi, %2"_s.arg(order.code.isEmpty() ? id : order.code, order.customer));
    card->setAccessibleDescription(u"Siparişi seçer"_s);
    card->setCursor(Qt::PointingHandCursor);
    const bool selected = selected_ && selected_->id == order.id;
    // The selected card is told apart by a tint of its platform colour and a border of 2 instead
    // of 1 pixel in that colour.
    const QColor background = selected ? blend(palette_.surface(), order.platformColor, 0.07) : palette_.surface();
    card->setStyleSheet(u"QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }"_s.arg(
        card->objectName(), cssColor(background), selected ? u"2"_s : u"1"_s,
        cssColor(selected ? order.platformColor : palette_.border())));
    // Holds the id and not the order, so that selectOrder() reads the state at the time of the
    // click.
    card->onClick = [this, orderId = order.id] { selectOrder(orderId); };
    // Activation through ClickControl runs the same handler as a mouse press.
    ClickControl::install(card, [card] { card->onClick(); });

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    QWidget *tile = platformTile(order, 42, 0.12, 10, true, card);
    tile->setObjectName(u"activeOrderPlatformLogo-"_s + id);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *title = label(cardTitle(order), panelFont(15, QFont::Bold), palette_.text(), card);
    title->setObjectName(u"activeOrderCardTitle-"_s + id);
    texts->addWidget(title);
    auto *subtitle = new ElidedLabel(order.platformCode == u"masa_qr" ? u"Masadan Sipariş"_s : order.customer, card);
    subtitle->setObjectName(u"activeOrderCardSubtitle-"_s + id);
    setLabelStyle(*subtitle, panelFont(13, QFont::Normal), palette_.text());
    texts->addWidget(subtitle);
    auto *restaurant = new ElidedLabel(order.restaurant, card);
    setLabelStyle(*restaurant, panelFont(11.5, QFont::DemiBold), order.platformColor);
    texts->addWidget(restaurant);
    row->addLayout(texts, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    QLabel *age = label(order.ageLabel, panelFont(12, QFont::Normal), palette_.mutedText(), card);
    side->addWidget(age, 0, Qt::AlignRight);
    side->addWidget(badge(label(order.status), color(order.status), card, Qt::white, 11), 0, Qt::AlignRight);
    side->addStretch(1);
    row->addLayout(side);
    // Lets a press on a text reach the card beneath it. It has to come after all labels are made;
    // the search goes through all levels and so includes labels inside the platform tile.
    for (QLabel *child : card->findChildren<QLabel *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

// Replaces the content of the detail pane and keeps the reader's place. In the wide layout the
// pane has its own scroll bar; in the narrow one the whole column scrolls, so that bar is the one
// to save and restore.
void ActiveOrdersPage::rebuildDetail()
{
    QScrollBar *bar = (wide_ ? detailScroll_ : narrowScroll_)->verticalScrollBar();
    const int scrolled = bar->value();
    if (detailContent_) {
        // Later: one of its buttons may be handling the click that got here.
        detailLayout_->removeWidget(detailContent_);
        retire(detailContent_);
    }
    detailContent_ = selected_ ? buildDetail(*selected_) : buildEmptyDetail();
    detailLayout_->addWidget(detailContent_);
    detailContent_->show();
    // The bar limits the value to its range, so a position beyond the end of a shorter detail is
    // cut back.
    bar->setValue(scrolled);
}

// Stands in the pane until an order is chosen, and again once the chosen one has left the
// controller's list.
QWidget *ActiveOrdersPage::buildEmptyDetail()
{
    auto *empty = new QWidget(detailPanel_);
    empty->setObjectName(u"noActiveOrderSelected"_s);
    auto *layout = new QVBoxLayout(empty);
    layout->setContentsMargins(24, 60, 24, 60);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *icon = new QLabel(empty);
    icon->setPixmap(IconFont::materialPixmap(receiptSymbol, 56, palette_.hint()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel *title = label(u"Seçilen Sipariş Yok"_s, panelFont(18, QFont::DemiBold), palette_.text(), empty);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *text = label(u"Sağ taraftaki aktif sipariş listesinden bir sipariş seçerek detaylarına ulaşabilirsiniz."_s,
                         panelFont(14, QFont::Normal), palette_.mutedText(), empty);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
    return empty;
}

// Builds the pane for one order from top to bottom: times, order and customer data, notes, items,
// sums and actions. The button handlers carry their own copy of the order, so an action works on
// what was on screen even if the selection changes meanwhile.
QWidget *ActiveOrdersPage::buildDetail(const OrderPreview &order)
{
    auto *detail = new QWidget(detailPanel_);
    detail->setObjectName(u"activeOrderDetail"_s);
    auto *layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const QColor text = palette_.text();
    const QColor muted = palette_.mutedText();

    // 1. The three times.
    auto *times = new QHBoxLayout;
    times->setSpacing(12);
    // The card shows the time alone: in "dd.MM.yyyy HH:mm" the last blank is at index 10, so the
    // text from index 11 is taken. A text without a blank, such as one that could not be parsed,
    // is shown whole.
    const qsizetype blank = order.createdAt.lastIndexOf(u' ');
    const QString createdTime = blank >= 0 ? order.createdAt.mid(blank + 1) : order.createdAt;
    const QList<QPair<QString, QString>> timeCards{
        {u"Sipariş Zamanı"_s, createdTime},
        {u"Kabul Edilme"_s, order.acceptedAt.isEmpty() ? u"-"_s : order.acceptedAt},
        {u"Hazıra Çekilme"_s, order.preparedAt.isEmpty() ? u"-"_s : order.preparedAt}};
    int index = 0;
    for (const auto &[title, value] : timeCards) {
        auto *card = new QFrame(detail);
        // The name is set before the style sheet because the selector reads it back. Counting from
        // 0 gives activeOrderTime0 to activeOrderTime2.
        card->setObjectName(u"activeOrderTime%1"_s.arg(index++));
        card->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
            card->objectName(), cssColor(palette_.hover()), cssColor(palette_.border())));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 10, 14, 10);
        cardLayout->setSpacing(4);
        cardLayout->addWidget(label(title, panelFont(12, QFont::Normal), muted, card));
        QLabel *shown = selectableLabel(value, panelFont(17, QFont::Bold), text, card);
        shown->setObjectName(u"activeOrderTimeValue"_s);
        cardLayout->addWidget(shown);
        times->addWidget(card, 1);
    }
    layout->addLayout(times);

    // 2. Order and customer sections.
    QFrame *orderInfo = infoSection(u"Sipariş Bilgileri"_s,
                                    {{u"Sipariş No"_s, u"#"_s + order.number},
                                     {u"Sipariş Kodu"_s, u"#"_s + order.code},
                                     {u"Platform"_s, order.platform},
                                     {u"Toplam Tutar"_s, formatOrderMoney(order.total)},
                                     {u"Saat"_s, order.createdAt},
                                     {u"Durum"_s, label(order.status)}},
                                    palette_, 116, u"activeOrderInfo"_s);
    QFrame *customerInfo = infoSection(u"Müşteri Bilgileri"_s,
                                       {{u"Ad"_s, order.customer}, {u"Telefon"_s, order.phone},
                                        {u"Adres"_s, order.address}},
                                       palette_, 116, u"activeOrderCustomer"_s);
    auto *sections = new SwitchingRow(orderInfo, customerInfo, sectionsWidth, 16, detail);
    sections->setObjectName(u"activeOrderSections"_s);
    layout->addWidget(sections);

    // 3. Notes.
    layout->addWidget(label(u"Müşteri Notları"_s, panelFont(15, QFont::DemiBold), text, detail));
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    auto *contactless = badge(u"Temassız Teslimat"_s, QColor::fromRgba(orderui::dark), detail, Qt::white, 12,
                              darkFillBorder(palette_));
    contactless->setObjectName(u"activeOrderContactlessPill"_s);
    pills->addWidget(contactless);
    // This compares the displayed platform name, whereas cardTitle() goes by the platform code.
    // Changing that display text would change which orders get this pill.
    if (order.platform != u"Masa QR")
        pills->addWidget(badge(u"Servis İstemiyor"_s, QColor::fromRgba(grey), detail));
    pills->addStretch(1);
    layout->addLayout(pills);
    auto *noteBox = new QFrame(detail);
    noteBox->setObjectName(u"activeOrderNote"_s);
    noteBox->setStyleSheet(u"QFrame#activeOrderNote { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
        cssColor(palette_.hover()), cssColor(palette_.border())));
    noteBox->setMinimumHeight(48);
    auto *noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(14, 10, 14, 10);
    QLabel *note = selectableLabel(order.note, panelFont(13, QFont::Normal), text, noteBox);
    note->setWordWrap(true);
    noteLayout->addWidget(note);
    layout->addWidget(noteBox);

    // 4. Items.
    layout->addWidget(label(u"Sipariş İçeriği"_s, panelFont(15, QFont::DemiBold), text, detail));
    QList<ItemLine> lines;
    // The amount is unit price times quantity, so 3 at 40.0 give 120.0. The sums further down come
    // from order.total and are not added up from these lines.
    for (const OrderPreviewItem &item : order.items)
        lines.append({lineDescription(item), item.quantity, item.amount()});
    layout->addWidget(itemsGrid(lines, palette_, 64, 110, detail));

    // 5. Summary.
    auto *summary = new QWidget(detail);
    summary->setObjectName(u"activeOrderSummary"_s);
    summary->setFixedWidth(320);
    auto *summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(8);
    // Captures by reference, which holds because it is called only within this function.
    auto summaryRow = [&](const QString &name, const QString &value, const QFont &font, const QColor &colour) {
        auto *line = new QHBoxLayout;
        line->addWidget(label(name, font, colour, summary));
        line->addStretch(1);
        QLabel *shown = selectableLabel(value, font, colour, summary);
        line->addWidget(shown);
        summaryLayout->addLayout(line);
    };
    summaryRow(u"Sipariş Tutarı"_s, formatOrderMoney(order.total), panelFont(14, QFont::Normal), text);
    summaryRow(u"Satıcı İndirimi"_s, u"0,00 TL"_s, panelFont(14, QFont::Normal), text);
    auto *rule = new QFrame(summary);
    rule->setFixedHeight(1);
    rule->setStyleSheet(u"background: %1;"_s.arg(cssColor(palette_.border())));
    summaryLayout->addWidget(rule);
    summaryRow(u"Toplam"_s, formatOrderMoney(order.total), panelFont(16, QFont::Bold), QColor::fromRgba(green));
    layout->addWidget(summary, 0, Qt::AlignRight);

    // 6. Actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    // Busy is kept per order: a running action locks the reject and status buttons of this order,
    // while other orders stay usable.
    const bool busy = controller_ && controller_->isBusy(order.id);
    if (order.canReject) {
        QPushButton *rejectButton = actionButton(u"Siparişi Reddet"_s, cancelSymbol, Qt::transparent, text,
                                                 controlEdge(palette_), u"activeOrderRejectAction"_s, detail);
        BusyControl::setEnabled(rejectButton, !busy);
        ClickOnce::connect(rejectButton, this, [this, order] { return reject(order); }, "active order rejection");
        actions->addWidget(rejectButton);
    }
    QPushButton *printButton = actionButton(order.isPrinted ? u"Tekrar Fiş Yazdır"_s : u"Fiş Yazdır"_s, printSymbol,
                                            Qt::transparent, text, controlEdge(palette_), u"activeOrderPrintAction"_s,
                                            detail);
    // Unlike the other two buttons, this one depends on the printer as a whole, so a print of
    // another order locks it as well.
    BusyControl::setEnabled(printButton, !printer_.printing());
    ClickOnce::connect(printButton, this, [this, order] { return print(order); }, "order print");
    actions->addWidget(printButton);
    // A waiting order offers acceptance on a dark button, one in preparation offers "ready" on a
    // green one, and any other status has no button. While busy, only the text changes to the
    // progress wording; the colour still follows the status.
    if (isActiveStatus(order.status)) {
        const bool waiting = order.status == OrderPreviewStatus::waiting;
        const QColor fill = QColor::fromRgba(waiting ? orderui::dark : green);
        QPushButton *statusButton =
            actionButton(busy ? u"Güncelleniyor..."_s : waiting ? u"Siparişi Kabul Et"_s : u"Hazırlandı"_s, 0, fill,
                         Qt::white, waiting && palette_.isDark() ? controlEdge(palette_) : fill,
                         u"activeOrderStatusAction"_s, detail);
        BusyControl::setEnabled(statusButton, !busy);
        ClickOnce::connect(statusButton, this, [this, order] { return changeStatus(order); }, "order status change");
        actions->addWidget(statusButton);
    }
    layout->addLayout(actions);
    layout->addStretch(1);
    return detail;
}

// Takes the order by value: the button whose handler holds the captured copy may be replaced while
// the request runs, and the coroutine still needs its own.
QCoro::Task<void> ActiveOrdersPage::changeStatus(OrderPreview order)
{
    if (!controller_)
        co_return;
    // Marking an order ready skips this. For a waiting order the callback runs before the outcome
    // is known, so also when the request then fails.
    if (order.status == OrderPreviewStatus::waiting && onOrderAccepted_)
        onOrderAccepted_(order.id); // the alarm stops before the request goes
    // Local copies, because after the wait the page itself may be gone and its members must not be
    // read before self has been checked.
    QPointer<ActiveOrdersPage> self(this);
    QPointer<ActiveOrdersController> controller = controller_;
    const bool ok = co_await controller->updateStatus(order);
    if (!self || !controller)
        co_return;
    // The controller's own text comes first, its status message on success and its error on
    // failure; the fixed texts cover the case that it has none.
    const QString message = ok ? controller->statusMessage().value_or(u"Sipariş güncellendi."_s)
                               : controller->errorMessage().value_or(u"Sipariş güncellenemedi."_s);
    SnackBar::showMessage(this, message, SnackBarMode::hideShown);
}

QCoro::Task<void> ActiveOrdersPage::print(OrderPreview order)
{
    if (!controller_)
        co_return;
    QPointer<ActiveOrdersPage> self(this);
    // The receipt and the printed call to the server both happen in the controller; the result
    // tells whether the printer took every copy. The order is moved since nothing here needs it
    // afterwards.
    const bool printed = co_await controller_->printByHand(printer_, std::move(order));
    if (!self)
        co_return;
    // Read only after the check of self, as printer_ is a member of the page. The reason for a
    // failure comes from the printer, not from the controller.
    const QString message = printed ? u"Sipariş fişi yazıcıya gönderildi."_s
                                    : printer_.lastError().value_or(u"Fiş yazdırılamadı."_s);
    SnackBar::showMessage(this, message, SnackBarMode::hideShown);
}

// Leaves the flow to the dialog, which gets one function to load the choices and one to send the
// rejection. Both reach the controller through a guarded pointer, since it may disappear while the
// dialog is open; they then throw instead of calling through null.
QCoro::Task<void> ActiveOrdersPage::reject(OrderPreview order)
{
    if (!controller_)
        co_return;
    QPointer<ActiveOrdersPage> self(this);
    QPointer<ActiveOrdersController> controller = controller_;
    const qint64 id = order.id;
    // Named, not temporaries of the co_await expression: g++ 12 may destroy those twice.
    RejectionOptionsLoader loader = [controller, id]() -> QCoro::Task<RejectionOptions> {
        if (!controller)
            throw std::runtime_error("the active orders are gone");
        co_return co_await controller->rejectionOptions(id);
    };
    RejectionAction action = [controller, id](OrderRejection rejection) -> QCoro::Task<void> {
        if (!controller)
            throw std::runtime_error("the active orders are gone");
        co_await controller->reject(id, std::move(rejection));
    };
    const bool rejected =
        co_await showOrderRejectionDialog(this, std::move(loader), order, std::move(action), palette_);
    // A dialog that ends without a rejection leaves no message, and a page that is gone cannot
    // show one.
    if (!rejected || !self)
        co_return;
    // The same callback as on acceptance, since a rejected order needs no alarm either. Here it
    // runs only after the rejection went through, not ahead of the request as in changeStatus().
    if (onOrderAccepted_)
        onOrderAccepted_(id);
    SnackBar::showMessage(this, u"Sipariş reddedildi ve gerekçesi geçmiş siparişlere kaydedildi."_s,
                          SnackBarMode::hideShown);
}

} // namespace velnora
