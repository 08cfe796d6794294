/*
 * Builds a searchable page of returned and cancelled orders, with platform chips, a count and sum,
 * and a table or, in a narrow window, cards. Controller changes, search text, chip clicks, palette
 * changes and window resizes that cross the width limit all lead to rebuild(), which picks the
 * spinner, error or content view and refills the content from the controller's orders. Filter,
 * search text and narrow_ are the state it reads, so they must be up to date before it fills
 * anything. The table also sorts for the cards: fillCards() fills it first and then reads back its
 * row order.
 */
#include "features/orders/presentation/returns_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/panel_style.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/search_field.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/orders/presentation/order_page_widgets.h"
#include "features/orders/presentation/returns_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;
using namespace orderui;

namespace {

// The type badge: red on a pale red in the light theme; in the dark one a light red on a faint
// red tint of the ground it stands on (a row, a hovered row, a card).
QColor typeInk(const PanelPalette &palette)
{
    return QColor::fromRgba(palette.isDark() ? 0xFFFF8787 : 0xFFC92A2A);
}

QColor typeFill(const PanelPalette &palette)
{
    // The first byte is the alpha: 0x26 is 38 of 255, about 15 percent, so the ground shows
    // through in the dark theme, while the light fill is opaque.
    return QColor::fromRgba(palette.isDark() ? 0x26FA5252 : 0xFFFFE3E3);
}

// The keys are compared with an order's platformCode, except "all", which shownOrders() treats as
// no filter. The chips are created in this order and rebuild() pairs them with the entries by
// index, so both must keep the same order and length.
const QList<QPair<QString, QString>> &chipTable()
{
    static const QList<QPair<QString, QString>> chips{{u"all"_s, u"Tümü"_s},
                                                      {u"trendyol"_s, u"Trendyol Go"_s},
                                                      {u"yemeksepeti"_s, u"Yemeksepeti"_s},
                                                      {u"getir"_s, u"Getir"_s}};
    return chips;
}

// An order without a code is shown by its number, so the cell or card line does not end up as a
// bare "#".
QString codeText(const OrderPreview &order)
{
    return u"#"_s + (order.code.isEmpty() ? order.number : order.code);
}

void paintPlatform(QPainter &painter, const QRect &rect, const QColor &dot, const QString &name, const QColor &ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // QRect::center() rounds down to a whole pixel: a rect from 0 with height 55 gives 27, so the
    // circle spans 23.5 to 31.5 around the true middle, 27.5. The text starts at 16, which leaves
    // a gap of 8 after the dot.
    painter.drawEllipse(QRectF(rect.left(), rect.center().y() - 3.5, 8, 8));
    painter.setPen(ink);
    const QRect textRect = rect.adjusted(16, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
    painter.restore();
}

} // namespace

ReturnsPage::ReturnsPage(const PanelPalette &palette, ReturnsController &controller, QWidget *parent)
    : PanelPage(parent), palette_(palette), controller_(&controller)
{
    setObjectName(u"returnsPage"_s);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the ground set in restyle() would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    stack_ = new QStackedLayout;
    outer->addLayout(stack_);

    // The host keeps the spinner centred at its own size. The host, not the spinner, is the page
    // in stack_, which is why rebuild() switches to the spinner's parent widget.
    auto *spinnerHost = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost);
    spinner_ = new Spinner(36, 3, palette_.accent(), spinnerHost);
    spinner_->setObjectName(u"returnsSpinner"_s);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(spinnerHost);

    error_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::filled, this);
    error_->setObjectName(u"returnsError"_s);
    connect(error_, &ErrorRetryView::retryRequested, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(), "returns load");
    });
    stack_->addWidget(error_);

    content_ = new QWidget(this);
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    for (const auto &[key, text] : chipTable()) {
        auto *chip = new QPushButton(text, content_);
        chip->setObjectName(u"returnsFilter-"_s + key);
        // A click toggles a checkable button by itself, so clicking the active chip would uncheck
        // it. The rebuild() that follows through setFilter() sets the checked state of each chip
        // again from filter_.
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(34);
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        chips_.append(chip);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    layout->addLayout(chipRow);

    topRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    topRow_->setSpacing(12);
    search_ = new SearchField(u"Sipariş kodu, platform veya gerekçe ara"_s, palette_, content_);
    search_->setObjectName(u"returnsSearchField"_s);
    topRow_->addWidget(search_, 1);
    summary_ = new QWidget(content_);
    auto *summaryLayout = new QHBoxLayout(summary_);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(10);
    for (const QString &name : {u"Kayıt"_s, u"Toplam"_s}) {
        auto *box = new QFrame(summary_);
        box->setObjectName(u"returnsSummary-"_s + (name == u"Kayıt" ? u"count"_s : u"total"_s));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(14, 8, 14, 8);
        boxLayout->setSpacing(0);
        // The caption must be created before the value label: restyle() tells the two apart by
        // their order among the box's children.
        boxLayout->addWidget(new QLabel(name + u": "_s, box));
        auto *value = new QLabel(box);
        value->setObjectName(box->objectName() + u"-value"_s);
        boxLayout->addWidget(value);
        (name == u"Kayıt" ? countValue_ : sumValue_) = value;
        summaryBoxes_.append(box);
        summaryLayout->addWidget(box);
    }
    topRow_->addWidget(summary_);
    layout->addLayout(topRow_);

    rowsBox_ = new QFrame(content_);
    rowsBox_->setObjectName(u"returnsRows"_s);
    rowsStack_ = new QStackedLayout(rowsBox_);
    // The column order is a contract with fillRows(): values and sortValues are filled by
    // position, and the sort column and the cell painters below use the same indexes, counted from
    // 0. Column 5 is the date.
    table_ = new DataTable(palette_,
                           {{u"Platform"_s, u"platform"_s, 220},
                            {u"Sipariş Kodu"_s, u"code"_s, 200},
                            {u"İşlem"_s, u"type"_s, 180},
                            {u"Gerekçe"_s, u"reason"_s, 360, 1, Qt::AlignLeft, true, 2},
                            {u"Tutar"_s, u"total"_s, 180},
                            {u"Tarih"_s, u"date"_s, 240}},
                           rowsBox_);
    table_->setObjectName(u"returnsTable"_s);
    table_->setTableName(u"İadeler"_s);
    table_->setMinimumTableWidth(tableWidth);
    table_->setRowHeight(56);
    table_->setSort(5, false);
    table_->setPinnedColumns(2); // the amount and the date stay in view: money is never cut at the edge
    // Cell 0 carries a list instead of plain text: the platform name at 0 and its dot colour at 1,
    // as packed by fillRows().
    table_->setCellPainter(0, [](QPainter &painter, const DataTableCell &cell) {
        const QList<QVariant> parts = cell.row.value(0).toList();
        paintPlatform(painter, cell.rect, parts.value(1).value<QColor>(), parts.value(0).toString(), cell.palette.text());
    });
    table_->setCellPainter(2, [](QPainter &painter, const DataTableCell &cell) {
        paintBadge(painter, cell.rect, cell.row.value(2).toString(), typeFill(cell.palette), typeInk(cell.palette));
    });
    rowsStack_->addWidget(table_);
    cards_ = new QScrollArea(rowsBox_);
    cards_->setObjectName(u"mobileReturnsList"_s);
    cards_->setAccessibleName(u"İadeler"_s); // a Tab stop: the arrows scroll it
    cards_->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so long reasons wrap inside the cards; with the
    // horizontal bar off there is no sideways scrolling to reach cut text.
    cards_->setWidgetResizable(true);
    cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsStack_->addWidget(cards_);
    // This text also appears when orders exist but the chip or the search leaves none of them.
    empty_ = new QLabel(u"Seçilen aralıkta iade veya iptal kaydı yok."_s, rowsBox_);
    empty_->setObjectName(u"returnsEmpty"_s);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    rowsStack_->addWidget(empty_);
    layout->addWidget(rowsBox_, 1);
    stack_->addWidget(content_);

    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(&controller, &ChangeNotifier::changed, this, [this] { rebuild(); });
    restyle();
    // Gives the page a valid first view before any signal arrives. The final window may not be
    // known yet, so showEvent() works out the width again.
    rebuild();
}

// The status is lower-cased and tested for parts of words, and the first match wins: "Returned"
// gives "İade", "UnSupplied" gives "Tedarik Edilemedi". A status with both "return" and
// "unsupplied" counts as a return, and anything else, even an empty status, as "İptal".
QString ReturnsPage::typeOf(const OrderPreview &order)
{
    const QString state = order.platformStatus.toLower();
    if (state.contains(u"return"_s) || state.contains(u"refund"_s))
        return u"İade"_s;
    if (state.contains(u"unsupplied"_s))
        return u"Tedarik Edilemedi"_s;
    return u"İptal"_s;
}

// The cancellation reason goes before the rejection reason, and one made only of spaces counts as
// missing. Trimming serves the test alone; the text is returned as stored. The result is never
// empty, so the search can also find orders by the fallback sentence.
QString ReturnsPage::reasonOf(const OrderPreview &order)
{
    if (!order.cancellationReason.trimmed().isEmpty())
        return order.cancellationReason;
    if (!order.rejectionReason.trimmed().isEmpty())
        return order.rejectionReason;
    return u"Platform tarafından gerekçe bildirilmedi."_s;
}

// An order must pass both the platform filter and the search, and the input order is kept. The
// query is trimmed and folded once before the loop; a blank one matches everything. The reason is
// searched as displayed, fallback included, but the type from typeOf() is not searched.
QList<OrderPreview> ReturnsPage::shownOrders(const QList<OrderPreview> &orders, const QString &filter,
                                             const QString &search)
{
    const QString query = searchFolded(search.trimmed());
    QList<OrderPreview> shown;
    for (const OrderPreview &order : orders) {
        if (filter != u"all" && order.platformCode != filter)
            continue;
        if (!query.isEmpty()
            && !(matchesSearch(order.code, query) || matchesSearch(order.number, query)
                 || matchesSearch(order.platform, query) || matchesSearch(reasonOf(order), query)))
            continue;
        shown.append(order);
    }
    return shown;
}

// The key is not checked against chipTable(): an unknown one leaves all chips unchecked and shows
// only orders with exactly that platformCode.
void ReturnsPage::setFilter(const QString &key)
{
    filter_ = key;
    rebuild();
}

// restyle() alone is not enough: the cards get their colours when they are created, so rebuild()
// has to make them anew. An equal palette returns early and spares that work.
void ReturnsPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    restyle();
    rebuild();
}

void ReturnsPage::restyle()
{
    setStyleSheet(u"QWidget#returnsPage { background: %1; }"_s.arg(cssColor(palette_.background())));
    spinner_->setColor(palette_.accent());
    error_->setPanelPalette(palette_);
    search_->setPanelPalette(palette_);
    table_->setPanelPalette(palette_);
    rowsBox_->setStyleSheet(panelCardStyleSheet(u"returnsRows"_s, palette_, 12));
    cards_->setStyleSheet(u"QScrollArea { background: transparent; }"_s + panelScrollBarStyleSheet(palette_));
    setLabelStyle(*empty_, panelFont(14, QFont::Normal), palette_.mutedText());
    for (QWidget *box : summaryBoxes_) {
        // The selector names the box because QLabel is itself a QFrame: a plain QFrame rule would
        // also draw a border around the caption and the value.
        box->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
            box->objectName(), cssColor(palette_.surface()), cssColor(palette_.border())));
        // Index 0 is the caption and 1 the value, in the order the constructor created them.
        // Another label in the box would need this lookup changed.
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        setLabelStyle(*labels.at(0), panelFont(13, QFont::Normal), palette_.mutedText());
        setLabelStyle(*labels.at(1), panelFont(14, QFont::Bold), palette_.text());
    }
    for (QPushButton *chip : chips_) {
        // The radius of 17 is half the chip's minimum height of 34, which makes the ends round.
        // %4, the accent, is used for both fill and border of a checked chip.
        chip->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px; padding: 0 16px;"
            u" font-size: 13px; font-weight: 600; }"
            u"QPushButton:checked { background: %4; color: %5; border-color: %4; }"_s.arg(
                cssColor(palette_.surface()), cssColor(palette_.text()), cssColor(controlEdge(palette_)),
                cssColor(palette_.accent()), palette_.isDark() ? u"#111314"_s : u"#ffffff"_s));
    }
}

// The top-level window is certain only once the page is shown, and it can differ at a later show
// if the page was moved. The filter is therefore taken off the old window before it goes on the
// new one, and rebuild() then reads the current width.
void ReturnsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (window() != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    rebuild();
}

bool ReturnsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        // Only crossing the limit costs a rebuild, not each step of a resize. A width equal to
        // narrowWindowWidth counts as wide. rebuild() stores the new narrow_, so further resizes
        // on the same side do nothing.
        const bool narrow = watchedWindow_->width() < narrowWindowWidth;
        if (narrow != narrow_)
            rebuild();
    }
    return QWidget::eventFilter(watched, event);
}

void ReturnsPage::placeSummary()
{
    // Narrow: the summary under the search field; wide: to its right.
    topRow_->setDirection(narrow_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// narrow_ is set first because both the place of the summary and the choice of table or cards
// depend on it. The spinner and the error view appear only while there are no orders; during a
// reload, or after one that failed, orders already held stay on screen.
void ReturnsPage::rebuild()
{
    if (!controller_)
        return;
    narrow_ = window()->width() < narrowWindowWidth;
    for (int i = 0; i < chips_.size(); ++i)
        chips_.at(i)->setChecked(chipTable().at(i).first == filter_);
    if (controller_->isLoading() && controller_->orders().isEmpty()) {
        stack_->setCurrentWidget(spinner_->parentWidget());
        return;
    }
    if (controller_->errorMessage() && controller_->orders().isEmpty()) {
        error_->setText(*controller_->errorMessage());
        stack_->setCurrentWidget(error_);
        return;
    }
    stack_->setCurrentWidget(content_);
    placeSummary();
    const QList<OrderPreview> shown = shownOrders(controller_->orders(), filter_, search_->text());
    // Count and sum cover the shown orders, not all loaded ones: if the filter leaves two orders
    // of 120 and 80, the boxes give 2 and the formatted 200.
    double sum = 0;
    for (const OrderPreview &order : shown)
        sum += order.total;
    countValue_->setText(QString::number(shown.size()));
    sumValue_->setText(formatOrderMoney(sum));
    if (shown.isEmpty()) {
        // Clears the rows of the previous result, which would otherwise stay in the hidden table.
        table_->setRows({});
        rowsStack_->setCurrentWidget(empty_);
    } else if (narrow_) {
        fillCards(shown);
        rowsStack_->setCurrentWidget(cards_);
    } else {
        fillRows(shown);
        rowsStack_->setCurrentWidget(table_);
    }
}

// Each row carries display values and separate sort values, both in column order. The amount sorts
// by its number, since as text 1000 would come before 200, and the date through sortDate(). The
// row id lets fillCards() find the order again.
void ReturnsPage::fillRows(const QList<OrderPreview> &shown)
{
    QList<DataTableRow> rows;
    for (const OrderPreview &order : shown) {
        DataTableRow row;
        row.id = order.id;
        const QString type = typeOf(order);
        const QString reason = reasonOf(order);
        row.values = {QVariantList{order.platform, order.platformColor}, codeText(order), type, reason,
                      formatOrderMoney(order.total), order.createdAt};
        row.sortValues = {order.platform, order.code, type, reason, order.total, sortDate(order.createdAt, false)};
        rows.append(row);
    }
    table_->setRows(rows);
}

void ReturnsPage::fillCards(const QList<OrderPreview> &shown)
{
    // The cards follow the table's sort order.
    fillRows(shown);
    const QList<QVariant> order = table_->rowIds();
    // Created before the list is swapped and alive until the method ends, so it spans the whole
    // replacement of the cards.
    const ScrollPositionKeeper keep(cards_, Qt::Vertical);
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    for (const QVariant &id : order) {
        // The result is used without a test for end(), which relies on the ids coming from the
        // rows just built from the same list. The search is linear: 200 distinct orders take
        // 20,100 comparisons in total.
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&id](const OrderPreview &o) { return o.id == id.toLongLong(); });
        const OrderPreview &item = *found;
        auto *card = new QFrame(list);
        card->setObjectName(u"mobileReturn-"_s + QString::number(item.id));
        // Named by id so that the border stays on the card and does not spread to its labels,
        // which are QFrames too.
        card->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
            card->objectName(), cssColor(palette_.surface()), cssColor(palette_.border())));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 12, 14, 12);
        cardLayout->setSpacing(6);
        auto *first = new QHBoxLayout;
        auto *dot = new QLabel(card);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(u"background: %1; border-radius: 4px;"_s.arg(cssColor(item.platformColor)));
        first->addWidget(dot);
        first->addWidget(label(item.platform, panelFont(13, QFont::DemiBold), palette_.text(), card), 1);
        first->addWidget(badge(typeOf(item), typeFill(palette_), card, typeInk(palette_)));
        cardLayout->addLayout(first);
        cardLayout->addWidget(label(codeText(item), panelFont(15, QFont::Bold), palette_.text(), card));
        QLabel *reason = label(reasonOf(item), panelFont(13, QFont::Normal), palette_.mutedText(), card);
        reason->setWordWrap(true);
        cardLayout->addWidget(reason);
        auto *last = new QHBoxLayout;
        last->addWidget(label(item.createdAt, panelFont(12.5, QFont::Normal), palette_.mutedText(), card), 1);
        last->addWidget(label(formatOrderMoney(item.total), panelFont(14, QFont::Bold), palette_.text(), card));
        cardLayout->addLayout(last);
        layout->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // viewport.
    layout->addStretch(1);
    // QScrollArea::setWidget() deletes the widget it replaces at once. Taking the old list out
    // first passes its ownership to this code, and retire() receives it. On the first fill there
    // is none and takeWidget() returns null.
    retire(cards_->takeWidget());
    cards_->setWidget(list);
    // A widget set on a scroll area that is already visible stays hidden until it is shown
    // explicitly.
    list->show();
}

} // namespace velnora
