/*
 * Shows the stores as a table in a wide window and as cards in a narrow one, with search, an open
 * switch and a dialog for busy minutes. Controller changes, search input, a new palette and a
 * resize across the narrow limit all lead to rebuild, which turns the controller's state into
 * widgets and returns early when nothing it shows has changed. Both layouts take their controls
 * from actionsFor; a click there starts toggle or setBusy, which await the controller and then
 * report in a snack bar. The page or its controller may go away during such a wait, so both are
 * checked again after it.
 */
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/scroll_position.h"
#include "features/store/presentation/store_management_page.h"
#include "core/widgets/panel_switch.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/data_table.h"
#include "core/widgets/dialog_style.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_preview.h"
#include "features/store/data/store_api_service.h"
#include "features/store/presentation/store_controller.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t qrSymbol = 0xf029;    // Font Awesome solid "qrcode"
constexpr char32_t riderSymbol = 0xf21c; // Font Awesome solid "motorcycle"
constexpr QRgb busyYellow = 0xFFFFC107;
constexpr QRgb busyOrange = 0xFFF59F00;
constexpr int badgeSize = 34;
// Fits inside the 480 pixels that the constructor gives the actions column.
constexpr int actionsWidth = 440;
// The chips of the busy dialog are made from this list and matched to it by index. Each value must
// lie within 1 to 240, or choosing its chip would turn the confirm button off.
const QList<int> presetMinutes{10, 15, 20, 30};

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// The 34-pixel platform badge with its symbol.
void paintBadge(QPainter &painter, const QRect &box, const QString &code)
{
    const QColor color = StoreManagementPage::platformColor(code);
    // The table lends its own painter for the whole cell, so the pen, brush and render hint set
    // here must not leak into what is drawn next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.13));
    painter.drawRoundedRect(box, 7, 7);
    const QPixmap symbol =
        IconFont::pixmap(IconStyle::solid, code == u"masa_qr"_s ? qrSymbol : riderSymbol, 21, color);
    // Centred by the logical size: at a pixel ratio of 2 a symbol 42 pixels wide counts as 21,
    // which leaves (34 - 21) / 2 = 6 pixels on its left.
    const QSize size = symbol.deviceIndependentSize().toSize();
    painter.drawPixmap(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                       symbol);
    painter.restore();
}

class PlatformBadge : public QWidget {
public:
    PlatformBadge(QString code, QWidget *parent) : QWidget(parent), code_(std::move(code))
    {
        setFixedSize(badgeSize, badgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBadge(painter, rect(), code_);
    }

private:
    QString code_;
};

// The filled "Yoğuna Al" button: dark on the light palette, light on the dark one.
QString busyButtonStyle(const PanelPalette &palette)
{
    return u"QPushButton { background: %1; color: %2; border: none; border-radius: 9px; font-size: 13px;"
           u" font-weight: 600; padding: 0 10px; }"
           u"QPushButton:disabled { background: %3; color: %4; }"_s.arg(
               palette.isDark() ? u"#ffffff"_s : u"#111314"_s, palette.isDark() ? u"#111314"_s : u"#ffffff"_s,
               cssColor(palette.border()), cssColor(palette.hint()));
}

} // namespace

StoreManagementPage::StoreManagementPage(const PanelPalette &palette, StoreController *controller, QWidget *parent)
    : PanelPage(parent), palette_(palette)
{
    setObjectName(u"storeManagementPage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);

    card_ = new QFrame(this);
    card_->setObjectName(u"storeManagementCard"_s);
    card_->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(card_);
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    search_ = new SearchField(u"Ara..."_s, palette_, card_);
    search_->setObjectName(u"storeSearchField"_s);
    connect(search_, &QLineEdit::textChanged, this, &StoreManagementPage::rebuild);
    column->addWidget(search_);
    column->addSpacing(16);

    spinner_ = new Spinner(36, 3.5, palette_.accent(), card_);
    column->addWidget(spinner_, 1, Qt::AlignCenter);
    error_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, card_);
    error_->setObjectName(u"storeErrorLine"_s);
    // The controller is looked up when the button is clicked, so a retry goes to the one set at
    // that time, and does nothing without one.
    connect(error_, &ErrorRetryView::retryRequested, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(), "stores load");
    });
    column->addWidget(error_, 1);

    table_ = new DataTable(palette_,
                           {{u"Platform"_s, u"platform"_s, 0, 2},
                            {u"Restoran"_s, u"restaurant"_s, 0, 3},
                            {u"İşlemler"_s, u"actions"_s, 480, 0, Qt::AlignRight}},
                           card_);
    table_->setObjectName(u"storeManagementTable"_s);
    table_->setTableName(u"Mağazalar"_s);
    table_->view()->setObjectName(u"storeHorizontalScroll"_s);
    table_->setMinimumTableWidth(920);
    table_->setRowHeight(72);
    table_->setHeaderBackground(&PanelPalette::hover);
    table_->setSort(0, true);
    table_->setCellPainter(0, [this](QPainter &painter, const DataTableCell &cell) {
        // Value 2 is the store's code, which rebuild adds to the row for this badge; the third
        // column itself shows widgets and no text.
        const QString code = cell.row.values.value(2).toString();
        const QRect badge(cell.rect.x(), cell.rect.y() + (cell.rect.height() - badgeSize) / 2, badgeSize, badgeSize);
        paintBadge(painter, badge, code);
        painter.save();
        painter.setFont(panelFont(14, QFont::DemiBold));
        painter.setPen(cell.palette.text());
        const QRect text = cell.rect.adjusted(badgeSize + 12, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(cell.row.value(0).toString(), Qt::ElideRight, text.width()));
        painter.restore();
    });
    table_->setCellWidgetFactory(2, [this](const DataTableRow &row, const PanelPalette &, QWidget *parent) -> QWidget * {
        // The row carries only the id as a link to its store, so the current record is looked up
        // again when the cell is made. A store that has left the list gets no actions.
        if (!controller_)
            return nullptr;
        for (const StorePlatform &store : controller_->platforms()) {
            if (store.id == row.id.toInt())
                return rightAlignedTableCell(actionsFor(store, false, nullptr), parent);
        }
        return nullptr;
    });
    // The table keeps its rows in order itself; the cards are ordered by shownRows, so only they
    // need a rebuild when the sort changes.
    connect(table_, &DataTable::sortChanged, this, [this] {
        if (isNarrow())
            rebuild();
    });
    column->addWidget(table_, 1);

    mobileList_ = new QScrollArea(card_);
    mobileList_->setObjectName(u"storeManagementMobileList"_s);
    mobileList_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    mobileList_->setWidgetResizable(true);
    mobileList_->setFrameShape(QFrame::NoFrame);
    mobileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *mobileBody = new QWidget;
    mobileBody->setObjectName(u"storeManagementMobileBody"_s);
    mobileColumn_ = new QVBoxLayout(mobileBody);
    mobileColumn_->setContentsMargins(0, 0, 0, 0);
    mobileColumn_->setSpacing(10);
    mobileList_->setWidget(mobileBody);
    column->addWidget(mobileList_, 1);

    column->addSpacing(14);
    footer_ = new QWidget(card_);
    footer_->setObjectName(u"storeFooter"_s);
    auto *footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerLabel_ = new QLabel(footer_);
    footerLabel_->setObjectName(u"storeFooterText"_s);
    footerRow->addWidget(footerLabel_, 1);
    previous_ = new QPushButton(u"Önceki"_s, footer_);
    previous_->setObjectName(u"storePreviousPage"_s);
    previous_->setEnabled(false);
    next_ = new QPushButton(u"Sonraki"_s, footer_);
    next_->setObjectName(u"storeNextPage"_s);
    next_->setEnabled(false);
    footerRow->addWidget(previous_);
    footerRow->addWidget(next_);
    column->addWidget(footer_);

    applyStyle();
    // Must stay last: it calls rebuild, which uses the search field, table, card list, spinner,
    // error view and footer made above.
    setController(controller);
}

StoreManagementPage::~StoreManagementPage()
{
    // QObject would drop the connection too, but only after this class's members are gone; cutting
    // it here keeps a late change from reaching rebuild in between.
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
}

void StoreManagementPage::setController(StoreController *controller)
{
    // The old connection goes first, so a replaced controller no longer triggers rebuilds, and
    // setting the same one twice does not connect it twice.
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_, &ChangeNotifier::changed, this, &StoreManagementPage::rebuild);
    rebuild();
}

void StoreManagementPage::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    // rebuild compares layout, stores and running updates but no colours; without this reset it
    // would return early and leave the old cards standing.
    built_.reset(); // the cards take the new colours
    search_->setPanelPalette(palette_);
    error_->setPanelPalette(palette_);
    table_->setPanelPalette(palette_);
    spinner_->setColor(palette_.accent());
    applyStyle();
    rebuild();
}

void StoreManagementPage::applyStyle()
{
    const PanelPalette &p = palette_;
    card_->setStyleSheet(u"QFrame#storeManagementCard { background: %1; border: 1px solid %2; border-radius: 9px; }"
                         u"#storeManagementMobileList, #storeManagementMobileBody { background: transparent; }"_s
                             .arg(cssColor(p.surface()), cssColor(p.border())) +
                         panelScrollBarStyleSheet(p));
    mobileList_->viewport()->setAutoFillBackground(false);
    setLabelStyle(*footerLabel_, panelFont(13, QFont::Normal), p.mutedText());
    const QString pager = u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
                          u" padding: 0 14px; min-height: 34px; font-size: 13px; }"
                          u"QPushButton:disabled { color: %3; }"_s.arg(cssColor(p.text()), cssColor(controlEdge(p)),
                                                                       cssColor(withAlpha(p.text(), 0.35)));
    previous_->setStyleSheet(pager);
    next_->setStyleSheet(pager);
}

// Measures the top-level window, not the page, so the layout does not depend on how much width
// other parts of the window take.
bool StoreManagementPage::isNarrow() const
{
    return window()->width() < narrowWidth;
}

void StoreManagementPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit swaps table and cards; for other width changes the layouts adapt by
    // themselves.
    if (isNarrow() != builtNarrow_)
        rebuild();
}

QColor StoreManagementPage::platformColor(const QString &code)
{
    return orderPlatformColor(code);
}

// Gives the sort keys for shownRows and for the table rows in rebuild. In the actions column an
// open store with 20 busy minutes yields 1000000020 and a closed one with 30 yields 30, so the
// open state outweighs the minutes as long as these stay below a billion.
QVariant StoreManagementPage::sortValue(const StorePlatform &store, int column)
{
    switch (column) {
    case 0:
        return store.name;
    case 1:
        return store.restaurant;
    default:
        // Closed before open, then the busy minutes as numbers.
        return qint64(store.isOpen ? 1 : 0) * 1'000'000'000 + store.busyMinutes.value_or(0);
    }
}

// Filters first, then sorts what is left. The search text is trimmed and folded once, so blanks
// alone count as no search and keep every store; otherwise a match in either the name or the
// restaurant is enough.
QList<StorePlatform> StoreManagementPage::shownRows(const QList<StorePlatform> &stores, const QString &search,
                                                    int column, bool ascending)
{
    const QString needle = searchFolded(search.trimmed());
    QList<StorePlatform> kept;
    for (const StorePlatform &store : stores) {
        if (needle.isEmpty() || matchesSearch(store.name, needle) || matchesSearch(store.restaurant, needle))
            kept.append(store);
    }
    return sortedTableRows<StorePlatform>(kept, ascending, column,
                                          [](const StorePlatform &store, int c) { return sortValue(store, c); });
}

// All rows stand on one page, so the same number serves as the end of the range and as the total:
// 3 gives "Gösterilen 1 ile 3 · toplam 3 kayıt". It counts the rows left after the search.
QString StoreManagementPage::footerText(int shown)
{
    if (shown == 0)
        return u"Kayıt bulunamadı"_s;
    return u"Gösterilen 1 ile "_s + QString::number(shown) + u" · toplam "_s + QString::number(shown) + u" kayıt"_s;
}

// Builds the switch, state text and busy button of one store for either layout. The widgets are a
// snapshot: they do not follow the store, and a changed state reaches the screen only when rebuild
// makes new ones.
QWidget *StoreManagementPage::actionsFor(const StorePlatform &store, bool narrow, QWidget *parent)
{
    const PanelPalette &p = palette_;
    const bool updating = controller_ && controller_->isUpdating(store.id);
    auto *box = new QWidget(parent);
    box->setObjectName(u"storeActions-"_s + QString::number(store.id));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto *toggle = new PanelSwitch(p, box);
    toggle->setObjectName(u"storeStatusSwitch-"_s + QString::number(store.id));
    toggle->setAccessibleName(store.name + u" açık"_s);
    // The switch shows the known state, and the click handler below asks for its opposite. It
    // captures the store by value, so a list replaced in the meantime does not alter what the
    // click asks for.
    toggle->setChecked(store.isOpen);
    // Both controls are off while a change of this store runs. The controller would turn a second
    // change away with false, which toggle and setBusy would report as a failure.
    BusyControl::setEnabled(toggle, !updating);
    // The actions start after the click has been handled: the rebuild they cause replaces the row's widgets.
    ClickOnce::connect(
        toggle, this, [this, store, checked = !store.isOpen] { return this->toggle(store, checked); },
        "store status change", ClickOnce::Start::afterClick);
    row->addWidget(toggle);
    auto *state = new QLabel(store.isOpen ? u"Açık"_s : u"Kapalı"_s, box);
    state->setObjectName(u"storeStatusText-"_s + QString::number(store.id));
    setLabelStyle(*state, panelFont(13, QFont::DemiBold), p.text());
    row->addWidget(state);
    // In the wide layout the 4 pixels added here and the layout's own spacing of 8 make a gap of
    // 12; a card pushes the button to its right edge instead.
    if (narrow)
        row->addStretch(1);
    else
        row->addSpacing(12 - row->spacing());

    auto *busy = new QPushButton(u"Yoğuna Al"_s, box);
    busy->setObjectName(u"busyStoreButton-"_s + QString::number(store.id));
    busy->setAccessibleName(store.name + u" mağazasını yoğuna al"_s); // one in each store's row
    busy->setCursor(Qt::PointingHandCursor);
    busy->setStyleSheet(busyButtonStyle(p));
    busy->setFixedSize(112, narrow ? 40 : 38);
    BusyControl::setEnabled(busy, !updating);
    ClickOnce::connect(
        busy, this, [this, store] { return setBusy(store); }, "store busy change", ClickOnce::Start::afterClick);
    row->addWidget(busy);

    // Needs the minutes as well as the flag, so a busy store without them gets no badge. Cards
    // leave it out because mobileCard writes the duration on a line of its own.
    if (!narrow && store.isBusy && store.busyMinutes) {
        auto *badge = new QLabel(u"Yoğun · "_s + QString::number(*store.busyMinutes) + u" dk"_s, box);
        badge->setObjectName(u"storeBusyBadge-"_s + QString::number(store.id));
        badge->setStyleSheet(u"QLabel { background: %1; color: #111314; border-radius: 8px; padding: 4px 10px;"
                             u" font-size: 12px; font-weight: 600; }"_s.arg(cssColor(QColor::fromRgba(busyYellow))));
        row->addWidget(badge);
    }
    if (!narrow) {
        // The actions sit at the right end of their 440 pixels.
        row->insertStretch(0, 1);
        box->setFixedWidth(actionsWidth);
    }
    return box;
}

// Returns the card without a parent; rebuild adds it to the column layout, which puts it under the
// list's body widget.
QWidget *StoreManagementPage::mobileCard(const StorePlatform &store)
{
    const PanelPalette &p = palette_;
    auto *card = new QFrame;
    card->setObjectName(u"storeCard-"_s + QString::number(store.id));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(panelCardStyleSheet(card->objectName(), p, 9));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new PlatformBadge(store.code, card));
    auto *name = new QLabel(store.name, card);
    // Without this QLabel guesses the format, and a name that looks like markup would be rendered
    // as rich text.
    name->setTextFormat(Qt::PlainText);
    setLabelStyle(*name, panelFont(14, QFont::DemiBold), p.text());
    head->addWidget(name, 1);
    column->addLayout(head);

    QLabel *restaurant = wrappedLabel(store.restaurant, panelFont(12, QFont::Normal), p.mutedText(), card);
    // Room for two lines and 2 spare pixels: a line spacing of 15 gives 32. Longer text wraps on
    // but is cut off there.
    restaurant->setMaximumHeight(restaurant->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(restaurant);

    column->addWidget(actionsFor(store, true, card));
    if (store.isBusy && store.busyMinutes) {
        auto *line = new QLabel(u"Yoğunluk süresi: "_s + QString::number(*store.busyMinutes) + u" dakika"_s, card);
        line->setObjectName(u"storeBusyLine-"_s + QString::number(store.id));
        setLabelStyle(*line, panelFont(12, QFont::DemiBold), QColor::fromRgba(busyOrange));
        column->addWidget(line);
    }
    return card;
}

// Runs in two steps: the cheap part sets visibility, the error text and the footer on every call,
// and the costly part replaces rows or cards only when the comparison with built_ finds a
// difference.
void StoreManagementPage::rebuild()
{
    const bool narrow = isNarrow();
    builtNarrow_ = narrow;
    search_->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : 430);

    const QList<StorePlatform> stores = controller_ ? controller_->platforms() : QList<StorePlatform>{};
    // A negative sort column would stand for no sorted column; it is raised to 0, so the rows are
    // then ordered by platform name.
    const QList<StorePlatform> rows =
        shownRows(stores, search_->text(), std::max(0, table_->sortColumn()), table_->isSortAscending());
    const bool loading = controller_ && controller_->isLoading();
    const std::optional<QString> error = controller_ ? controller_->errorMessage() : std::nullopt;

    // Spinner and error take the place of the list only when there are no rows to show. A reload
    // or a failure with rows present leaves them on screen. Loading wins over an error, so at most
    // one of the three views is visible.
    const bool showSpinner = loading && rows.isEmpty();
    const bool showError = !showSpinner && error && rows.isEmpty();
    spinner_->setVisible(showSpinner);
    error_->setVisible(showError);
    if (showError)
        error_->setText(*error);
    const bool showList = !showSpinner && !showError;
    table_->setVisible(showList && !narrow);
    mobileList_->setVisible(showList && narrow);
    footer_->setVisible(!narrow);
    footerLabel_->setText(footerText(int(rows.size())));

    // Describes what is about to be shown. For the table the stores are put in id order before
    // comparing, so a different sort alone does not count as a change; for cards the order is part
    // of what is shown and stays as it is.
    BuiltRows next{narrow, rows, {}};
    if (!narrow) // the table keeps its own order
        std::ranges::sort(next.stores, {}, &StorePlatform::id);
    // Filled after the sort, so that each flag stands at the same index as its store.
    for (const StorePlatform &store : next.stores)
        next.updating << (controller_ && controller_->isUpdating(store.id));
    // Replacing the widgets would lose their focus for no gain, so an equal state ends here.
    // Because the updating flags are part of it, the start and end of a change still get through
    // and switch the controls off and on.
    if (built_ == next)
        return;
    built_ = std::move(next);

    // The values hold name, restaurant and code in that order, with the code read by the cell
    // painter. The second list holds one sort key per column.
    if (!narrow) {
        QList<DataTableRow> tableRows;
        for (const StorePlatform &store : rows)
            tableRows.append(DataTableRow{store.id,
                                          {store.name, store.restaurant, store.code},
                                          {sortValue(store, 0), sortValue(store, 1), sortValue(store, 2)}});
        table_->setRows(tableRows);
        return;
    }
    // Created before the old cards go and alive until the function returns, so it spans the whole
    // replacement.
    const ScrollPositionKeeper keep(mobileList_, Qt::Vertical);
    // takeAt hands over only the layout item, so its widget has to be deleted separately; the
    // stretch at the end has none, and deleting null does nothing. The cards go at once, not
    // through deleteLater, so no click handler of theirs may still be running.
    while (QLayoutItem *item = mobileColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StorePlatform &store : rows)
        mobileColumn_->addWidget(mobileCard(store));
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    mobileColumn_->addStretch();
}

// The store is taken by value: the coroutine keeps its own copy, while the rebuild caused by the
// change deletes the row the click came from.
QCoro::Task<void> StoreManagementPage::toggle(StorePlatform store, bool open)
{
    if (!controller_)
        co_return;
    QPointer<StoreManagementPage> self(this);
    QPointer<StoreController> controller(controller_);
    const bool ok =
        co_await controller->updateStatus(store.id, open ? StoreApiService::statusOpen : StoreApiService::statusClosed);
    // The request may outlast the page. The result is reported only if the page still exists and
    // is in view, and if the controller is there to give its error.
    if (!self || !self->isVisible() || !controller)
        co_return;
    // A failure shows the controller's message; the general text steps in when it has none, for
    // example when a running change of the same store turned this one away.
    const QString text = ok ? store.name + u' ' + (open ? u"açıldı"_s : u"kapatıldı"_s) + u'.'
                            : controller->errorMessage().value_or(StoreController::updateFailedText);
    SnackBar::showMessage(this, text, SnackBarMode::hideShown);
}

// Builds the dialog around one shared number. The chips and the field write to minutes, refresh
// reads it to set the chips and the confirm button, and setBusy reads it after the answer; shared
// ownership keeps it alive for whichever of them ends last.
ModalOverlay *StoreManagementPage::openBusyDialog(QWidget *context, const StorePlatform &store,
                                                  const PanelPalette &palette, std::shared_ptr<int> minutes)
{
    *minutes = store.busyMinutes.value_or(15);
    auto *card = new QFrame;
    card->setObjectName(u"busyStoreDialog"_s);
    card->setFixedWidth(440);
    DialogStyleOptions style;
    style.chipPadding = 14;
    style.checkedChip = QColor::fromRgba(busyYellow);
    style.dimmedDisabledConfirm = true;
    card->setStyleSheet(dialogStyleSheet(card->objectName(), palette, style));
    applyDialogCardShadow(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(26, 24, 26, 22);
    column->setSpacing(0);

    auto *title = new QLabel(u"Mağazayı Yoğuna Al"_s, card);
    setLabelStyle(*title, panelFont(18, QFont::DemiBold), palette.text());
    column->addWidget(title);
    column->addSpacing(8);
    QLabel *text = wrappedLabel(store.restaurant + u" seçilen süre boyunca kapalı kalacak."_s,
                                panelFont(13.5, QFont::Normal), palette.mutedText(), card);
    column->addWidget(text);
    column->addSpacing(18);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Kept in the order of presetMinutes, since the loop below pairs chip i with minute value i.
    QList<QPushButton *> presets;
    for (int preset : presetMinutes) {
        QPushButton *chip = dialogButton(u"busyPreset-"_s + QString::number(preset), "chip",
                                         QString::number(preset) + u" dk"_s, card);
        chip->setCheckable(true);
        presets.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    column->addSpacing(16);

    auto *caption = new QLabel(u"Özel süre (dakika)"_s, card);
    setLabelStyle(*caption, panelFont(13, QFont::DemiBold), palette.text());
    column->addWidget(caption);
    column->addSpacing(6);
    auto *field = new QLineEdit(QString::number(*minutes), card);
    field->setObjectName(u"customBusyMinutesField"_s);
    caption->setBuddy(field);
    field->setPlaceholderText(u"1-240"_s);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(field);
    column->addSpacing(20);

    QPushButton *cancel = dialogButton(u"cancelBusyStoreButton"_s, "decline", u"Vazgeç"_s, card);
    column->addWidget(cancel);
    column->addSpacing(10);
    QPushButton *confirm = dialogButton(u"confirmBusyStoreButton"_s, "confirm", u"Yoğuna Al"_s, card);
    column->addWidget(confirm);

    // Sets every chip from the number, whatever the click did to it: 20 checks only
    // "busyPreset-20", and 25 checks none. Confirm is on from 1 to 240, both included.
    auto refresh = [presets, confirm, minutes] {
        for (QPushButton *chip : presets)
            chip->setChecked(chip->objectName() == u"busyPreset-"_s + QString::number(*minutes));
        confirm->setEnabled(*minutes >= 1 && *minutes <= 240);
    };
    for (int i = 0; i < presets.size(); ++i) {
        const int preset = presetMinutes.at(i);
        QObject::connect(presets.at(i), &QPushButton::clicked, field, [field, minutes, preset, refresh] {
            *minutes = preset;
            field->setText(QString::number(preset));
            // Needed besides setText, which emits textChanged only for a different text. A click
            // on the checked 20 chip while the field already reads 20 unchecks the chip, and this
            // call checks it again.
            refresh();
        });
    }
    // Typing and setText both end up here. Blanks around the number are ignored, so " 45 " gives
    // 45. A number out of range, such as 0 or 300, is taken as well, but refresh then turns
    // confirm off.
    QObject::connect(field, &QLineEdit::textChanged, field, [minutes, refresh](const QString &value) {
        bool ok = false;
        const int parsed = value.trimmed().toInt(&ok);
        if (ok)
            *minutes = parsed;
        refresh();
    });
    // Brings chips and confirm in line with the starting number: a store without busy minutes
    // starts at 15, so the 15 chip is checked.
    refresh();

    auto *overlay = new ModalOverlay(context, card, true);
    // Cancelling finishes without a value and confirming with true; setBusy goes on only for true.
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(std::nullopt); });
    QObject::connect(confirm, &QPushButton::clicked, overlay, [overlay, minutes] {
        // Checks the same limits as refresh, so the dialog cannot finish with true for a number
        // outside them.
        if (*minutes >= 1 && *minutes <= 240)
            overlay->finish(true);
    });
    field->setFocus();
    return overlay;
}

// Asks for the minutes first and sends the change only after a confirmed answer. There are two
// waits, the dialog and the request, and each is followed by its own check that the page still
// exists.
QCoro::Task<void> StoreManagementPage::setBusy(StorePlatform store)
{
    if (!controller_)
        co_return;
    QPointer<StoreManagementPage> self(this);
    auto minutes = std::make_shared<int>(15);
    const ModalOverlay::Answer answer =
        co_await ModalOverlay::answer(QPointer<ModalOverlay>(openBusyDialog(this, store, palette_, minutes)));
    // The dialog can stay open for long, so everything is checked again: the page must exist and
    // be visible, and a controller must still be set. The request goes to the controller set now,
    // not to the one from when the dialog opened.
    if (!self || !self->isVisible() || answer != std::optional<bool>(true) || !self->controller_)
        co_return;
    QPointer<StoreController> controller(controller_);
    // The minutes are read only here, after the dialog, and so hold the last number chosen or
    // typed. toggle sends its status without minutes.
    const bool ok = co_await controller->updateStatus(store.id, StoreApiService::statusBusy, *minutes);
    if (!self || !controller)
        co_return;
    const QString text = ok ? store.name + u' ' + QString::number(*minutes) +
                                  u" dakika boyunca yoğun olarak işaretlendi."_s
                            : controller->errorMessage().value_or(u"Mağaza yoğuna alınamadı."_s);
    SnackBar::showMessage(this, text, SnackBarMode::afterShown);
}

} // namespace velnora
