/*
 * Shows the restaurant's tables as a searchable, sortable list with dialogs to add, edit, delete
 * and reorder them. Rows come from the controller, or from an in-memory sample list when the page
 * has none. The controller's change signal runs refresh(), which sets the progress line, error
 * line and buttons and then calls refreshRows() to filter, sort and fill the table widget. The
 * dialogs are coroutines: each waits for its answer, checks that the page still exists, applies
 * the change and reports the outcome in a snack bar.
 */
#include "features/tables/presentation/managed_tables_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/tables/domain/restaurant_table.h"
#include "features/tables/presentation/tables_controller.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoroTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// The values are positions in the column list given to the DataTable and in each row's values and
// sortValues, so all of these must keep the same order.
enum Column { nameColumn, stateColumn, totalColumn, capacityColumn, actionsColumn };

const QColor occupiedRed = QColor::fromRgba(0xFFE74C3C);
const QColor freeGreen = QColor::fromRgba(0xFF12B886);
constexpr char32_t editSymbol = 0xf044;   // pen-to-square
constexpr char32_t deleteSymbol = 0xf2ed; // trash-can
constexpr char32_t searchSymbol = 0xf002; // magnifying glass

// This text is shown, searched and sorted by, and paintStateBadge compares it with "Dolu" to pick
// the colour. A changed wording has to be changed there too.
QString stateText(const ManagedTable &table)
{
    return table.occupied ? u"Dolu"_s : u"Boş"_s;
}

// Gives an empty text both without a controller and without an error; callers take that as the
// sign to use their own fallback.
QString controllerError(const TablesController *controller)
{
    return controller ? controller->errorMessage().value_or(QString()) : QString();
}

// Appended to the card style of the list container and of the dialogs, so that the line edits
// inside them follow the palette.
QString fieldStyle(const PanelPalette &palette)
{
    return u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 0 10px;"
           u" font-size: 14px; min-height: 40px; } QLineEdit:focus { border: 1.4px solid %4; }"_s.arg(
               cssColor(palette.surface()), cssColor(palette.text()), cssColor(palette.border()),
               cssColor(palette.isDark() ? QColor(Qt::white) : QColor::fromRgba(0xFF111314)));
}

// Finds its targets by object name and child type, so it suits both dialogs and can run again on
// an open one when the palette changes. It must be called after the children are created and
// named.
void styleDialogCard(QFrame &card, const PanelPalette &palette)
{
    card.setStyleSheet(panelCardStyleSheet(card.objectName(), palette, 12) + fieldStyle(palette));
    // The delete dialog has no button of this name, so the search may come back empty.
    if (auto *save = card.findChild<QPushButton *>(u"saveTableButton"_s))
        applyTablePrimaryActionButtonStyle(save, palette);
    for (QLabel *label : card.findChildren<QLabel *>()) {
        const bool title = label->objectName() == u"tableDialogTitle";
        setLabelStyle(*label, panelFont(title ? 18 : 13, title ? QFont::DemiBold : QFont::Medium),
                      label->objectName() == u"tableDialogText" ? palette.mutedText() : palette.text());
    }
}

// Builds the frame the form and the delete dialog share and returns its layout through the
// reference, ready for content below the heading. The card has no parent yet; the caller hands it
// to a ModalOverlay. The key becomes the object name, which styleDialogCard passes on to the
// card's style sheet.
QFrame *dialogCard(const QString &key, int width, const QString &title, QVBoxLayout *&layout)
{
    auto *card = new QFrame;
    card->setObjectName(key);
    card->setFixedWidth(width);
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(0);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(u"tableDialogTitle"_s);
    layout->addWidget(heading);
    layout->addSpacing(18);
    return card;
}

// The stretch comes first, so buttons added to the returned row gather at the right edge in the
// order they are added.
QHBoxLayout *dialogButtons(QVBoxLayout *layout)
{
    layout->addSpacing(22);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    layout->addLayout(row);
    return row;
}

// Carries its own disabled look because confirmDelete shows the button switched off for an
// occupied table.
QPushButton *dangerButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(u"QPushButton { background: #E74C3C; color: white; border: none; border-radius: 7px;"
                          u" padding: 0 18px; min-height: 42px; max-height: 42px; }"
                          u" QPushButton:disabled { background: rgba(231, 76, 60, 0.35); color: rgba(255, 255, 255, 0.8); }"_s);
    button->setFixedHeight(42);
    return button;
}


// Draws a pill: the radius of 13 is half the height of 26, and the width is the text plus 12 on
// each side, so a text 30 wide gives a badge 54 wide. The painter's state is saved and restored so
// that font, pen and antialiasing don't carry over into later drawing.
void paintStateBadge(QPainter &painter, const DataTableCell &cell)
{
    const bool occupied = cell.row.value(stateColumn).toString() == u"Dolu";
    const QColor colour = occupied ? occupiedRed : freeGreen;
    const QString text = cell.row.value(stateColumn).toString();
    const QFont font = panelFont(12, QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QRectF badge(cell.rect.left(), cell.rect.center().y() - 13, metrics.horizontalAdvance(text) + 24, 26);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(badge, 13, 13);
    painter.fillPath(shape, tint);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

// The values are matched to the fields by position, with capacity before person count. A reordered
// struct needs this line, sampleRows() and the append in showTableForm() reordered as well.
ManagedTable ManagedTable::fromDomain(const RestaurantTable &table)
{
    return {table.id, table.name, table.capacity, table.personCount, table.occupied, table.total, table.openOrderId};
}

// Occupied rows carry a total and an open order id; free ones have no guests, a total of 0 and no
// order id.
QList<ManagedTable> ManagedTablesPage::sampleRows()
{
    return {
        {1, u"İÇ-1"_s, 4, 3, true, 845.5, 9001},  {2, u"İÇ-2"_s, 4, 0, false, 0, std::nullopt},
        {3, u"İÇ-3"_s, 2, 0, false, 0, std::nullopt}, {4, u"BAHÇE 1"_s, 6, 4, true, 1250, 9004},
        {5, u"BAHÇE 2"_s, 6, 0, false, 0, std::nullopt}, {6, u"SLN-5"_s, 8, 0, false, 0, std::nullopt},
        {7, u"SLN-6"_s, 8, 2, true, 382.75, 9007}, {8, u"MASA 8"_s, 4, 0, false, 0, std::nullopt},
        {9, u"MASA 9"_s, 4, 0, false, 0, std::nullopt}, {10, u"TERAS 1"_s, 2, 0, false, 0, std::nullopt},
    };
}

ManagedTablesPage::ManagedTablesPage(const PanelPalette &palette, std::function<void()> onOpenTableFloor,
                                     std::function<void(const TablePreview &)> onOpenTable,
                                     TablesController *controller, QWidget *parent)
    : PanelPage(parent), palette_(palette), onOpenTableFloor_(std::move(onOpenTableFloor)),
      onOpenTable_(std::move(onOpenTable)), controller_(controller)
{
    setObjectName(u"managedTablesPage"_s);
    // Without a controller the page works on these rows alone, and the dialogs change samples_
    // directly.
    if (!controller)
        samples_ = sampleRows();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(20, 0, 20, 20);
    page->setSpacing(14);

    progress_ = new ProgressLine(3, this);
    progress_->setObjectName(u"managedTablesProgress"_s);
    page->addWidget(progress_);

    // Stays in the layout all the time; refresh() shows it only while the controller's status is
    // error.
    errorLine_ = new QWidget(this);
    errorLine_->setObjectName(u"managedTablesError"_s);
    auto *errorRow = new QHBoxLayout(errorLine_);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorText_ = new QLabel(errorLine_);
    errorText_->setObjectName(u"managedTablesErrorText"_s);
    errorText_->setWordWrap(true);
    errorRow->addWidget(errorText_, 1);
    retry_ = new QPushButton(u"Tekrar Dene"_s, errorLine_);
    retry_->setObjectName(u"managedTablesRetryButton"_s);
    applyTableSecondaryActionButtonStyle(retry_);
    errorRow->addWidget(retry_);
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(true), "tables reload");
    });
    page->addWidget(errorLine_);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    floor_ = new QPushButton(u"Masa Ekranı"_s, this);
    floor_->setObjectName(u"openTableFloorButton"_s);
    applyTableSecondaryActionButtonStyle(floor_);
    ordering_ = new QPushButton(u"Masa Sıralaması"_s, this);
    ordering_->setObjectName(u"tableOrderingButton"_s);
    applyTableSecondaryActionButtonStyle(ordering_);
    add_ = new QPushButton(u"Masa Ekle"_s, this);
    add_->setObjectName(u"addTableButton"_s);
    applyTablePrimaryActionButtonStyle(add_, palette_);
    for (QPushButton *button : {floor_, ordering_, add_}) {
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    connect(floor_, &QPushButton::clicked, this, [this] {
        if (onOpenTableFloor_)
            onOpenTableFloor_();
    });
    connect(ordering_, &QPushButton::clicked, this, [this] { fireAndForget(showOrdering(), "table ordering"); });
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(showTableForm(), "table editor"); });
    page->addLayout(actions);

    container_ = new QFrame(this);
    container_->setObjectName(u"managedTablesContainer"_s);
    auto *box = new QVBoxLayout(container_);
    // The table's least width fits beside its scroll bar in a 1300-wide window.
    box->setContentsMargins(10, 16, 10, 12);
    box->setSpacing(12);
    search_ = new QLineEdit(container_);
    search_->setObjectName(u"managedTableSearchField"_s);
    search_->setPlaceholderText(u"Ara..."_s);
    search_->setMaximumWidth(430);
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(u"Masa ara"_s);
    // The clear action has no public accessor, so it is looked up by the name Qt gives it
    // internally. It exists only once the clear button is enabled, hence the call above; if the
    // name isn't found, the button just goes without an accessible name.
    if (auto *clear = search_->findChild<QAction *>(u"_q_qlineeditclearaction"_s))
        nameFieldButton(*search_, *clear, u"Aramayı temizle"_s);
    // Typing changes only which rows are shown, so this skips refresh() and its status and button
    // updates.
    connect(search_, &QLineEdit::textChanged, this, &ManagedTablesPage::refreshRows);
    box->addWidget(search_);

    table_ = new DataTable(palette_,
                           {{u"Masa"_s, u"name"_s, 0, 1, Qt::AlignLeft, true, 1, QFont::Medium},
                            {u"Durum"_s, u"state"_s, 150},
                            {u"Tutar"_s, u"total"_s, 160, 0, Qt::AlignRight},
                            {u"Kişi"_s, u"capacity"_s, 100, 0, Qt::AlignRight},
                            {u"İşlemler"_s, u"actions"_s, 270, 0, Qt::AlignRight}},
                           container_);
    table_->setObjectName(u"managedTablesDataTable"_s);
    table_->setTableName(u"Masalar"_s);
    table_->setMinimumTableWidth(980);
    table_->setRowHeight(64);
    table_->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    table_->setSort(sortColumn_, sortAscending_);
    table_->setCellPainter(stateColumn, paintStateBadge);
    // The row id is a position in shownRows_, which rowAt() turns back into a table. An id that no
    // longer fits gets an empty widget, so the factory never returns null.
    table_->setCellWidgetFactory(actionsColumn, [this](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
        const std::optional<ManagedTable> table = rowAt(row.id);
        return table ? rowActions(*table, parent) : new QWidget(parent);
    });
    // The page does the sorting itself, so a click on a header is stored here and the rows are
    // then rebuilt from the new order.
    connect(table_, &DataTable::sortChanged, this, [this](int column, bool ascending) {
        sortColumn_ = column;
        sortAscending_ = ascending;
        refreshRows();
    });
    box->addWidget(table_, 1);
    footer_ = new QLabel(container_);
    footer_->setObjectName(u"managedTablesFooter"_s);
    box->addWidget(footer_);
    page->addWidget(container_, 1);

    // Both calls below reach into the container, search field, table, footer and buttons, so they
    // have to stay after the creation of all of these. Without a controller there is no signal,
    // and the sample branches of the dialogs call refresh() themselves.
    if (controller)
        connect(controller, &ChangeNotifier::changed, this, &ManagedTablesPage::refresh);
    applyPalette();
    refresh();
}

ManagedTablesPage::~ManagedTablesPage() = default;

// Returns the rows in the controller's or the sample list's own order, unfiltered and unsorted;
// showOrdering() depends on that. The controller's tables are converted anew on each call.
QList<ManagedTable> ManagedTablesPage::tables() const
{
    if (!controller_)
        return samples_;
    QList<ManagedTable> rows;
    for (const RestaurantTable &table : controller_->tables())
        rows.append(ManagedTable::fromDomain(table));
    return rows;
}

// The query is trimmed and folded once, then held against the name and the state text, so typing
// "dolu" keeps the occupied tables. An empty query keeps every row.
QList<ManagedTable> ManagedTablesPage::filteredTables() const
{
    const QString query = searchFolded(search_->text().trimmed());
    QList<ManagedTable> rows;
    for (const ManagedTable &table : tables()) {
        if (query.isEmpty() || matchesSearch(table.name, query) || matchesSearch(stateText(table), query))
            rows.append(table);
    }
    // The sort uses raw values, so totals and capacities compare as numbers. The actions column
    // has no value of its own and falls back to the name.
    return sortedTableRows<ManagedTable>(rows, sortAscending_, sortColumn_, [](const ManagedTable &row, int column) {
        switch (column) {
        case stateColumn:
            return QVariant(stateText(row));
        case totalColumn:
            return QVariant(row.total);
        case capacityColumn:
            return QVariant(row.capacity);
        default:
            return QVariant(row.name);
        }
    });
}

// Sets the sort from code rather than by a header click. The table is told first, so that
// refreshRows() finds both sides agreeing and rebuilds only if the shown rows really change.
void ManagedTablesPage::sortBy(int column, bool ascending)
{
    sortColumn_ = column;
    sortAscending_ = ascending;
    table_->setSort(column, ascending);
    refreshRows();
}

void ManagedTablesPage::refresh()
{
    // Sample rows count as loaded, which keeps the progress and error lines hidden.
    const TablesLoadStatus status = controller_ ? controller_->status() : TablesLoadStatus::loaded;
    progress_->setVisible(status == TablesLoadStatus::loading);
    errorLine_->setVisible(status == TablesLoadStatus::error);
    const QString error = controllerError(controller_);
    errorText_->setText(error.isEmpty() ? TablesController::loadFailedText : error);
    const bool saving = controller_ && controller_->isSaving();
    BusyControl::setEnabled(add_, !saving);
    // Reordering needs at least one table and, like adding, has to wait until a running save is
    // done.
    BusyControl::setEnabled(ordering_, !saving && !tables().isEmpty());
    refreshRows();
}

void ManagedTablesPage::refreshRows()
{
    // The table keeps the rows in the page's sort order; the ids are positions in the shown list.
    QList<ManagedTable> shown = filteredTables();
    // Both numbers are the count after filtering: with 3 of 10 tables matching, the footer reads 1
    // to 3 of 3 records.
    footer_->setText(shown.isEmpty() ? u"Kayıt bulunamadı"_s
                                     : u"Gösterilen 1 ile %1 · toplam %1 kayıt"_s.arg(shown.size()));
    // The same tables in the same order (a reload that brings no change) leave the rows and their
    // controls as they are.
    if (rowsBuilt_ && shown == shownRows_ && table_->sortColumn() == sortColumn_ &&
        table_->isSortAscending() == sortAscending_)
        return;
    // Without this flag a first refresh with no tables would equal the still empty shownRows_ and
    // return early, before the table widget was ever given its rows.
    rowsBuilt_ = true;
    // Has to be replaced before setRows() below, because the new row ids are positions in this
    // list and the action cells look their tables up in it through rowAt().
    shownRows_ = std::move(shown);
    QList<DataTableRow> rows;
    for (int i = 0; i < shownRows_.size(); ++i) {
        const ManagedTable &table = shownRows_[i];
        DataTableRow row;
        row.id = i;
        // A free table shows "-" instead of an amount, while sortValues keeps the number behind
        // it. Sorting by the number puts 845.5 before 1250, which a comparison of the texts would
        // turn round. The last entry only fills the actions column's place.
        row.values = {table.name, stateText(table), table.occupied ? formatOrderMoney(table.total) : u"-"_s,
                      table.capacity, table.name};
        row.sortValues = {table.name, stateText(table), table.total, table.capacity, table.name};
        rows.append(row);
    }
    table_->setSort(sortColumn_, sortAscending_);
    table_->setRows(std::move(rows));
}

// The range check covers ids from an earlier, longer list: id 7 gives none once only three rows
// are shown.
std::optional<ManagedTable> ManagedTablesPage::rowAt(const QVariant &id) const
{
    const int index = id.toInt();
    if (index < 0 || index >= shownRows_.size())
        return std::nullopt;
    return shownRows_.at(index);
}

// Builds the three controls of one row, owned by the returned widget and so by the given parent.
// The object names contain the table's name, which makes each row's controls findable.
QWidget *ManagedTablesPage::rowActions(const ManagedTable &table, QWidget *parent)
{
    auto *actions = new QWidget(parent);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    auto *ticket = new QPushButton(u"Adisyon"_s, actions);
    ticket->setObjectName(u"managedTableTicket-"_s + table.name);
    ticket->setCursor(Qt::PointingHandCursor);
    ticket->setStyleSheet(u"QPushButton { background: #111314; color: white; border: %1; border-radius: 7px;"
                          u" padding: 0 14px; min-height: 34px; max-height: 34px; }"_s.arg(darkFillBorder(palette_)));
    row->addWidget(ticket);
    auto *edit = new QToolButton(actions);
    edit->setObjectName(u"managedTableEdit-"_s + table.name);
    edit->setToolTip(u"Düzenle"_s);
    edit->setIcon(IconFont::icon(IconStyle::regular, editSymbol, palette_.text()));
    auto *remove = new QToolButton(actions);
    remove->setObjectName(u"managedTableDelete-"_s + table.name);
    remove->setToolTip(u"Sil"_s);
    remove->setIcon(IconFont::icon(IconStyle::regular, deleteSymbol, occupiedRed));
    for (QToolButton *button : {edit, remove}) {
        button->setIconSize(QSize(17, 17));
        button->setFixedSize(34, 34);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoRaise(true);
        button->setStyleSheet(panelIconButtonStyleSheet(palette_));
        row->addWidget(button);
    }
    // Each handler holds its own copy of the table, so a button keeps acting on the table it was
    // built for even after shownRows_ has been replaced. The form and the delete dialog run on as
    // coroutines after the click returns.
    connect(ticket, &QPushButton::clicked, this, [this, table] { openTicket(table); });
    connect(edit, &QToolButton::clicked, this, [this, table] { fireAndForget(showTableForm(table), "table editor"); });
    connect(remove, &QToolButton::clicked, this, [this, table] { fireAndForget(confirmDelete(table), "table delete"); });
    return actions;
}

// Passes on the row as it was when its buttons were built. Only the name is altered, put through
// titleCase; the list itself shows it as stored.
void ManagedTablesPage::openTicket(const ManagedTable &table)
{
    if (onOpenTable_)
        onOpenTable_(TablePreview{table.id, titleCase(table.name), table.capacity, table.personCount, table.total,
                                  table.occupied, table.openOrderId});
}

// On failure the controller's own message comes first and the fallback is used only when that is
// empty. It must be called after the awaited operation, since the error is read at this moment.
void ManagedTablesPage::showOutcome(bool ok, const QString &success, const QString &fallback)
{
    const QString error = controllerError(controller_);
    SnackBar::showMessage(this, ok ? success : (error.isEmpty() ? fallback : error), SnackBarMode::hideShown);
}

// No table means a new one is added. The parameter is taken by value so that it lives in the
// coroutine's frame; a reference to the caller's object could dangle after the first co_await.
QCoro::Task<void> ManagedTablesPage::showTableForm(std::optional<ManagedTable> table)
{
    const bool adding = !table;
    QVBoxLayout *layout = nullptr;
    QFrame *card = dialogCard(adding ? u"addTableDialog"_s : u"editTableDialog"_s, 460,
                              adding ? u"Masa Ekle"_s : u"Masayı Düzenle"_s, layout);
    auto *nameLabel = new QLabel(u"Masa Adı"_s, card);
    layout->addWidget(nameLabel);
    layout->addSpacing(6);
    auto *name = new QLineEdit(adding ? QString() : table->name, card);
    name->setObjectName(u"tableNameField"_s);
    nameLabel->setBuddy(name);
    name->setPlaceholderText(u"Örn. İÇ-1, SLN-5, Masa 1"_s);
    layout->addWidget(name);
    layout->addSpacing(14);
    auto *capacityLabel = new QLabel(u"Kişi Kapasitesi"_s, card);
    layout->addWidget(capacityLabel);
    layout->addSpacing(6);
    // A new table starts with a suggestion of two seats.
    auto *capacity = new QLineEdit(QString::number(adding ? 2 : table->capacity), card);
    capacity->setObjectName(u"tableCapacityField"_s);
    capacityLabel->setBuddy(capacity);
    capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(capacity);
    QHBoxLayout *buttons = dialogButtons(layout);
    auto *cancel = new QPushButton(u"Vazgeç"_s, card);
    cancel->setObjectName(u"cancelTableButton"_s);
    applyTableSecondaryActionButtonStyle(cancel);
    auto *save = new QPushButton(u"Kaydet"_s, card);
    save->setObjectName(u"saveTableButton"_s);
    applyTablePrimaryActionButtonStyle(save, palette_);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    styleDialogCard(*card, palette_);

    // Shared between the submit handler and this coroutine: the input is copied out when it is
    // submitted, so nothing has to be read from the fields after the dialog has closed.
    auto result = std::make_shared<std::optional<FormResult>>();
    QPointer<ModalOverlay> overlay = new ModalOverlay(this, card, true);
    // Lets applyPalette() restyle the card if the palette changes while the dialog is open.
    openDialog_ = card;
    name->setFocus();
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    // Accepts a name that isn't blank and a whole decimal number of at least 1. " 4 " passes as 4,
    // while "", "0", "-2" and "4.5" leave the dialog open.
    auto submit = [overlay, name, capacity, result] {
        const QString text = name->text().trimmed();
        bool parsed = false;
        const qint64 seats = capacity->text().trimmed().toLongLong(&parsed, 10);
        if (text.isEmpty() || !parsed || seats < 1)
            return; // stays open, without a message
        *result = FormResult{seats, turkishUpper(text)};
        // The result is stored before this call, because finishing ends the wait below and the
        // coroutine then looks for it.
        overlay->finish(true);
    };
    connect(save, &QPushButton::clicked, overlay, submit);
    connect(name, &QLineEdit::returnPressed, overlay, submit);
    connect(capacity, &QLineEdit::returnPressed, overlay, submit);

    // The page can be destroyed while the coroutine is suspended. Each co_await is therefore
    // followed by a test of this pointer before any member is touched.
    QPointer<ManagedTablesPage> self(this);
    co_await ModalOverlay::answer(overlay);
    if (!self)
        co_return;
    co_await QCoro::sleepFor(pause_);
    // The answer itself isn't used: a cancelled dialog is known by its empty result. The pause was
    // another suspension, so the page is tested again as well.
    if (!self || !*result)
        co_return;
    const FormResult values = **result;
    const QString success = adding ? u"Masa başarıyla oluşturuldu."_s : u"Masa başarıyla güncellendi."_s;
    if (!controller_) {
        if (adding) {
            // Sample rows added here all get id 0 and start out free, without guests or an open
            // order.
            samples_.append({0, values.name, values.capacity, 0, false, 0, std::nullopt});
        } else {
            for (ManagedTable &row : samples_) {
                // Compares whole rows instead of ids, since added sample rows share id 0. Only the
                // first equal row is changed.
                if (row == *table) {
                    row.name = values.name;
                    row.capacity = values.capacity;
                    break;
                }
            }
        }
        refresh();
        showOutcome(true, success, {});
        co_return;
    }
    // An absent id asks for a new table, a present one for a change to that table. There is no
    // refresh() here, as the list follows the controller's change signal.
    const bool ok = co_await controller_->save(values.capacity, adding ? std::nullopt : std::optional(table->id),
                                               values.name);
    if (!self)
        co_return;
    showOutcome(ok, success, u"Masa kaydedilemedi."_s);
}

// Works on its own copy of the row, which stays valid while the dialog waits. An occupied table
// still gets the dialog, but with the reason it can't be deleted and the confirm button disabled.
QCoro::Task<void> ManagedTablesPage::confirmDelete(ManagedTable table)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = dialogCard(u"deleteTableDialog"_s, 430, u"Masayı Sil"_s, layout);
    auto *text = new QLabel(table.occupied ? table.name + u" açık adisyona sahip olduğu için silinemez."_s
                                           : table.name + u" masa listesinden kaldırılacak."_s,
                            card);
    text->setObjectName(u"tableDialogText"_s);
    text->setWordWrap(true);
    // The text contains a table name typed by a user; plain text keeps something like "<b>"
    // visible as written instead of treating it as markup.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    QHBoxLayout *buttons = dialogButtons(layout);
    auto *cancel = new QPushButton(u"Vazgeç"_s, card);
    cancel->setObjectName(u"cancelDeleteTableButton"_s);
    applyTableSecondaryActionButtonStyle(cancel);
    QPushButton *remove = dangerButton(u"Masayı Sil"_s, card);
    remove->setObjectName(u"confirmDeleteTableButton"_s);
    remove->setEnabled(!table.occupied);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    styleDialogCard(*card, palette_);

    QPointer<ModalOverlay> overlay = new ModalOverlay(this, card, true);
    openDialog_ = card;
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->finish(false); });
    connect(remove, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });

    QPointer<ManagedTablesPage> self(this);
    const ModalOverlay::Answer answer = co_await ModalOverlay::answer(overlay);
    // Anything other than a clear yes leaves the table as it is.
    if (!self || answer != true)
        co_return;
    if (!controller_) {
        // Takes out the first row equal to the copy; nothing happens if no such row is left.
        samples_.removeOne(table);
        refresh();
        showOutcome(true, u"Masa başarıyla silindi."_s, {});
        co_return;
    }
    const bool ok = co_await controller_->remove(table.id);
    if (!self)
        co_return;
    showOutcome(ok, u"Masa başarıyla silindi."_s, u"Masa silinemedi."_s);
}

QCoro::Task<void> ManagedTablesPage::showOrdering()
{
    // The controller's order, not the page's sort.
    const QList<ManagedTable> working = tables();
    QList<OrderingEntry> entries;
    // The entry ids are positions in `working`, a copy made before the dialog opens, so a reload
    // in the meantime can't shift what they point to.
    for (int i = 0; i < working.size(); ++i)
        entries.append({i, working[i].name});
    QPointer<ManagedTablesPage> self(this);
    const std::optional<QList<QVariant>> order = co_await OrderingDialog::ask(
        this, palette_, {u"tableOrderingDialog"_s, u"Masa Sıralaması"_s, u"saveTableOrderingButton"_s, QSize(470, 430)},
        entries);
    if (!self || !order)
        co_return;
    QList<ManagedTable> ordered;
    // The answer lists old positions in their new order: with A, B, C and the answer 2, 0, 1 the
    // result is C, A, B.
    for (const QVariant &position : *order)
        ordered.append(working.at(position.toInt()));
    if (!controller_) {
        samples_ = ordered;
        refresh();
        showOutcome(true, u"Masa sıralaması başarıyla güncellendi."_s, {});
        co_return;
    }
    // The positions mean nothing outside this method, so the controller is given the table ids in
    // their new order.
    QList<qint64> ids;
    for (const ManagedTable &table : ordered)
        ids.append(table.id);
    const bool ok = co_await controller_->reorder(ids);
    if (!self)
        co_return;
    showOutcome(ok, u"Masa sıralaması başarıyla güncellendi."_s, u"Sıralama güncellenemedi."_s);
}

// Runs once from the constructor and again on each palette change, so every step has to be
// repeatable. It reads palette_, which must already hold the new colours.
void ManagedTablesPage::applyPalette()
{
    const PanelPalette &p = palette_;
    container_->setStyleSheet(panelCardStyleSheet(u"managedTablesContainer"_s, p, 10) + fieldStyle(p));
    const QIcon searchIcon = IconFont::icon(IconStyle::solid, searchSymbol, p.mutedText());
    // The leading action is added on the first run only; later runs swap its icon, as adding it
    // again would put a second magnifying glass in the field.
    if (!searchIcon_) {
        searchIcon_ = search_->addAction(searchIcon, QLineEdit::LeadingPosition);
        nameFieldButton(*search_, *searchIcon_, u"Ara"_s);
    } else
        searchIcon_->setIcon(searchIcon);
    setLabelStyle(*footer_, panelFont(13), p.mutedText());
    setLabelStyle(*errorText_, panelFont(13, QFont::Medium), occupiedRed);
    progress_->setColors(p.isDark() ? QColor(Qt::white) : QColor::fromRgba(0xFF111314), p.border());
    applyTablePrimaryActionButtonStyle(add_, p);
    table_->setPanelPalette(p);
    // A dialog open during the change was styled with the old palette and needs the same treatment
    // again.
    if (openDialog_)
        styleDialogCard(*openDialog_, p);
}

void ManagedTablesPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    // Stored before applyPalette(), which reads the member, as does rowActions() when it builds
    // cells.
    palette_ = palette;
    applyPalette();
}

} // namespace velnora
