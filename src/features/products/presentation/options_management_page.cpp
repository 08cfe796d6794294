/*
 * Shows option categories and options as two searchable table cards in one scrolling page, with
 * buttons to create and order them. The controller's change signal leads to refresh(), which sets
 * the progress line, error line and buttons and rebuilds both tables from the controller's lists.
 * Clicks start coroutines that open a dialog, await its answer, call the controller and show a
 * message; the tables follow from the signal, not from those coroutines. The page or its
 * controller may go while one is suspended, so each checks a guarded pointer to the page after an
 * await before it touches a member.
 */
#include "features/products/presentation/options_management_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/panel_style.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/data_table.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_helpers.h"
#include "features/products/presentation/catalog_list_widgets.h"
#include "features/products/presentation/options_controller.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Given to the two create buttons; the ordering buttons pass 0 in its place.
constexpr char32_t addSymbol = 0xe145;
constexpr int editorWidth = 480;

// A maximum selection: a decimal integer of at least 0 (0: no limit). A negative one would be
// shown as unlimited by the ticket editor yet refuse every choice, so it does not parse.
std::optional<qint64> parseMaxSelection(const QString &text)
{
    // Digits alone pass, so "-1", "+5", "1.5" and an empty field are refused before the
    // conversion.
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    const QString typed = text.trimmed();
    if (!digits.match(typed).hasMatch())
        return std::nullopt;
    // The pattern sets no length limit, so a number too large for 64 bits gets this far; the
    // conversion then clears `ok` and it is refused as well. " 3 " gives 3, and "007" gives 7.
    bool ok = false;
    const qint64 value = typed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Returns a copy, not a pointer into the list, so an editor can keep the item while the controller
// replaces its lists. An id that is not listed gives none.
template <typename Item>
std::optional<Item> findById(const QList<Item> &items, qint64 id)
{
    for (const Item &item : items) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

} // namespace

// Builds all widgets first and only then calls setController() and applyPalette(), because both
// reach into the buttons, cards and error line. The click handlers look up controller_ when they
// run, so they keep working after a change of controller.
OptionsManagementPage::OptionsManagementPage(const PanelPalette &palette, OptionsController *controller,
                                             QWidget *parent)
    : PanelPage(parent), palette_(palette)
{
    setObjectName(u"optionsManagementPage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"optionsPageScroll"_s);
    scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so with the horizontal bar off a narrow page makes
    // the button row wrap instead of scrolling the page sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent until setWidget() below passes it to the scroll area, which then owns it.
    body_ = new QWidget;
    body_->setObjectName(u"optionsPageBody"_s);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(32, 0, 32, 24);
    column->setSpacing(16);

    progress_ = new ProgressLine(4, body_);
    progress_->setObjectName(u"optionsLoadingBar"_s);
    progress_->setCornerRadius(2);
    column->addWidget(progress_);

    error_ = new CatalogErrorLine(palette_, true, body_);
    column->addWidget(error_);

    auto *buttons = new QWidget(body_);
    buttons->setObjectName(u"optionsHeaderButtons"_s);
    auto *flow = new FlowLayout(12, 10, buttons);
    flow->setRowAlignment(Qt::AlignRight);
    categoryOrderButton_ = catalogHeaderButton(u"categoryOrderingButton"_s, u"Kategori Sıralaması"_s, 0, false, buttons);
    optionOrderButton_ = catalogHeaderButton(u"optionOrderingButton"_s, u"Seçenek Sıralaması"_s, 0, false, buttons);
    createCategoryButton_ = catalogHeaderButton(u"createOptionCategoryButton"_s, u"Seçenek Kategorisi Oluştur"_s,
                                                addSymbol, true, buttons);
    createOptionButton_ = catalogHeaderButton(u"createOptionButton"_s, u"Seçenek Oluştur"_s, addSymbol, true, buttons);
    for (QPushButton *button : {categoryOrderButton_, optionOrderButton_, createCategoryButton_, createOptionButton_})
        flow->addWidget(button);
    column->addWidget(buttons);

    categories_ = makeTableCard(u"Seçenek Kategorileri"_s, u"optionCategoriesTable"_s, u"optionCategorySearchField"_s,
                                u"optionCategoriesFooter"_s, false);
    options_ = makeTableCard(u"Seçenekler"_s, u"productOptionsTable"_s, u"optionSearchField"_s,
                             u"productOptionsFooter"_s, true);
    categoriesTable_ = categories_.table;
    optionsTable_ = options_.table;
    column->addWidget(categories_.card);
    column->addWidget(options_.card);
    column->addStretch(1);
    scroll_->setWidget(body_);
    outer->addWidget(scroll_);

    connect(error_, &CatalogErrorLine::retryRequested, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(true), "options retry");
    });
    connect(categoryOrderButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(showOrdering(true), "option category ordering"); });
    connect(optionOrderButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(showOrdering(false), "option ordering"); });
    connect(createCategoryButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(showCategoryEditor(std::nullopt), "option category editor"); });
    connect(createOptionButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(showOptionEditor(std::nullopt), "option editor"); });

    setController(controller);
    applyPalette();
}

// Cuts the signal while the page is still whole. The base class would disconnect only after this
// class's own part had been destroyed, and refresh() needs that part.
OptionsManagementPage::~OptionsManagementPage()
{
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
}

// Moves the page to another controller, or to none. The old one is disconnected first, so its
// later changes cannot redraw a page that now shows another's lists.
void OptionsManagementPage::setController(OptionsController *controller)
{
    // The same controller again needs no work, but null goes on even when it is null already: the
    // constructor relies on refresh() to draw the empty tables and disable the buttons.
    if (controller_ == controller && controller)
        return;
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_, &ChangeNotifier::changed, this, &OptionsManagementPage::refresh);
    refresh();
}

// Builds one of the two cards; `options` selects the columns, the row actions and the slot the
// search field calls. That slot reads categories_ or options_, which the constructor assigns only
// once this returns, so the field's text must not change in here.
OptionsManagementPage::TableCard OptionsManagementPage::makeTableCard(const QString &title, const QString &tableName,
                                                                      const QString &searchName,
                                                                      const QString &footerName, bool options)
{
    TableCard card;
    card.card = new QWidget(body_);
    // Gives for example "optionCategoriesTableCard"; applyPalette() passes the name to the card's
    // style sheet, so the two must stay in step.
    card.card->setObjectName(tableName + u"Card"_s);
    // Lets a plain widget paint the background its style sheet sets.
    card.card->setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(card.card);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(14);
    card.title = new QLabel(title, card.card);
    card.title->setObjectName(u"optionsTableTitle"_s);
    column->addWidget(card.title);
    card.search = new SearchField(u"Ara..."_s, palette_, card.card);
    card.search->setMaximumWidth(catalogSearchFieldWidth);
    card.search->setObjectName(searchName);
    card.search->setAccessibleName(title + u" içinde ara"_s); // the two cards' fields read apart
    column->addWidget(card.search);

    // The order of the columns is a contract with refreshCategories() and refreshOptions(), which
    // fill the cells by position. Categories have five columns and options six.
    QList<DataTableColumn> columns{{u"Sıra"_s, u"rank"_s, 100, 1, Qt::AlignRight}};
    if (options) {
        columns.append({u"Seçenek"_s, u"title"_s, 0, 3});
        columns.append({u"Kategori"_s, u"category"_s, 0, 2});
        columns.append({u"Fiyat"_s, u"price"_s, 160, 1, Qt::AlignRight});
    } else {
        columns.append({u"Başlık"_s, u"title"_s, 0, 3});
        columns.append({u"Maksimum Seçim"_s, u"maxSelection"_s, 240, 1, Qt::AlignRight});
    }
    columns.append({u"Durum"_s, u"status"_s, 150});
    columns.append({u"İşlemler"_s, u"actions"_s, 170, 1, Qt::AlignRight});
    card.table = new DataTable(palette_, columns, card.card);
    card.table->setObjectName(tableName);
    card.table->setTableName(title);
    // Scales with the number of columns, so the options table asks for six times the column
    // minimum and the categories table for five.
    card.table->setMinimumTableWidth(minimumColumnWidth * int(columns.size()));
    card.table->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    card.table->setSort(0, true);
    // Looked up by key because the position differs: "status" is column 3 for categories and 4 for
    // options.
    card.table->setCellPainter(card.table->columnIndex(u"status"_s), paintCatalogStatusBadge);
    card.table->setCellWidgetFactory(
        card.table->columnIndex(u"actions"_s),
        [this, options](const DataTableRow &row, const PanelPalette &p, QWidget *parent) {
            // The row's id is the item's own id, set when the rows are built. The actions carry
            // this id and not a row number, so they still mean the same item after a sort or a
            // search.
            const qint64 id = row.id.toLongLong();
            if (options)
                return catalogRowActions(
                    p, this, id, [this](qint64 key) { fireAndForget(showOptionEditor(key), "option editor"); },
                    [this](qint64 key) { fireAndForget(deleteOption(key), "option delete"); }, parent);
            return catalogRowActions(
                p, this, id, [this](qint64 key) { fireAndForget(showCategoryEditor(key), "option category editor"); },
                [this](qint64 key) { fireAndForget(deleteCategory(key), "option category delete"); }, parent);
        });
    reuseCatalogRowActions(card.table, card.table->columnIndex(u"actions"_s));
    column->addWidget(card.table);
    card.footer = new QLabel(card.card);
    card.footer->setObjectName(footerName);
    column->addWidget(card.footer);

    // Typing rebuilds only this card's table from the lists already held; the controller is not
    // asked to load.
    connect(card.search, &QLineEdit::textChanged, this, options ? &OptionsManagementPage::refreshOptions
                                                               : &OptionsManagementPage::refreshCategories);
    return card;
}

// Brings the whole page in line with the controller and can be called at any time, with or without
// one. It runs on each change signal and whenever setController() changes the source.
void OptionsManagementPage::refresh()
{
    const bool hasController = bool(controller_);
    // Without a controller the status counts as initial, so neither the progress line nor the
    // error shows, and the error branch below can use controller_ without a test of its own.
    const CatalogLoadStatus status = hasController ? controller_->status() : CatalogLoadStatus::initial;
    progress_->setVisible(status == CatalogLoadStatus::loading);
    if (status == CatalogLoadStatus::error) {
        const std::optional<QString> message = controller_->errorMessage();
        error_->setMessage(message && !message->isEmpty() ? *message : u"Seçenekler alınamadı."_s);
    }
    error_->setVisible(status == CatalogLoadStatus::error);

    const bool saving = hasController && controller_->isSaving();
    const bool anyCategory = hasController && !controller_->categories().isEmpty();
    const bool anyOption = hasController && !controller_->options().isEmpty();
    // Ordering needs something to order, and a save in progress blocks all four buttons. Without a
    // controller `saving` is false, but `anyCategory` and `anyOption` are false too, so these stay
    // disabled.
    BusyControl::setEnabled(categoryOrderButton_, !saving && anyCategory);
    BusyControl::setEnabled(optionOrderButton_, !saving && anyOption);
    BusyControl::setEnabled(createCategoryButton_, hasController && !saving);
    // Tied to the categories, not the options, since a new option has to belong to one.
    // showOptionEditor() tests the same condition again.
    BusyControl::setEnabled(createOptionButton_, !saving && anyCategory);

    refreshCategories();
    refreshOptions();
}

// Rebuilds the category rows from the controller's list, keeping those whose title matches the
// search; an empty query keeps all. The footer gets both counts, so 2 matches among 5 categories
// pass 2 and 5.
void OptionsManagementPage::refreshCategories()
{
    const QList<OptionCategoryItem> all = controller_ ? controller_->categories() : QList<OptionCategoryItem>{};
    const QString query = categories_.search->query();
    QList<DataTableRow> rows;
    for (const OptionCategoryItem &item : all) {
        if (!query.isEmpty() && !matchesSearch(item.title, query))
            continue;
        DataTableRow row;
        row.id = item.id;
        row.values << QString::number(item.rank) << item.title << QString::number(item.maxSelection)
                   << catalogStatusText(item.isActive) << QVariant();
        // Sorting uses the raw values, because as text "10" would come before "9". The actions
        // column has no text of its own and falls back to the rank. Both lists must have one value
        // for each column, in column order.
        row.sortValues << item.rank << item.title << item.maxSelection << item.isActive << item.rank;
        rows.append(row);
    }
    categories_.table->setRows(rows);
    categories_.footer->setText(catalogFooterText(int(rows.size()), int(all.size())));
    fitTableHeight(categories_.table);
}

// Works as refreshCategories() does, but a row also stays when only its category's name matches,
// so searching for a category lists its options.
void OptionsManagementPage::refreshOptions()
{
    const QList<ProductOptionItem> all = controller_ ? controller_->options() : QList<ProductOptionItem>{};
    const QString query = options_.search->query();
    QList<DataTableRow> rows;
    for (const ProductOptionItem &item : all) {
        if (!query.isEmpty() && !matchesSearch(item.title, query) && !matchesSearch(item.categoryName, query))
            continue;
        DataTableRow row;
        row.id = item.id;
        row.values << QString::number(item.rank) << item.title << item.categoryName << catalogMoneyText(item.price)
                   << catalogStatusText(item.isActive) << QVariant();
        // The raw price is sorted, not the formatted money text shown in the cell.
        row.sortValues << item.rank << item.title << item.categoryName << item.price << item.isActive << item.rank;
        rows.append(row);
    }
    options_.table->setRows(rows);
    options_.footer->setText(catalogFooterText(int(rows.size()), int(all.size())));
    fitTableHeight(options_.table);
}

// Must run after setRows(), as it counts the table's rows. With a header of 40, three rows of 50
// and a scroll bar of 14, the height is 40 + 150 + 14 + 2 = 206. The bar's height is included
// whether or not it shows, so its appearing does not take space from the rows.
void OptionsManagementPage::fitTableHeight(DataTable *table)
{
    // The page scrolls, not the table: it is as tall as its rows.
    QTableView *view = table->view();
    const int rows = table->rowCount();
    const int height = view->horizontalHeader()->height() + rows * view->verticalHeader()->defaultSectionSize() +
                       view->horizontalScrollBar()->sizeHint().height() + 2;
    table->setFixedHeight(height);
}

// Recolours the existing widgets and leaves the rows, the search text and the scroll position
// alone. An equal palette returns early and saves restyling everything.
void OptionsManagementPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

void OptionsManagementPage::applyPalette()
{
    // The selector names the body alone, so the transparent background does not spread to the
    // cards and fields inside it.
    body_->setStyleSheet(u"QWidget#optionsPageBody { background: transparent; }"_s);
    scroll_->setStyleSheet(u"QScrollArea#optionsPageScroll { background: transparent; }"_s +
                           panelScrollBarStyleSheet(palette_));
    scroll_->viewport()->setAutoFillBackground(false);
    progress_->setColors(palette_.accent(), palette_.border());
    error_->setPanelPalette(palette_);
    for (QPushButton *button : {categoryOrderButton_, optionOrderButton_, createCategoryButton_, createOptionButton_})
        setCatalogHeaderButtonPalette(button, palette_);
    // Both cards exist by now: the constructor fills categories_ and options_ before its first
    // call here.
    for (TableCard *card : {&categories_, &options_}) {
        card->card->setStyleSheet(panelCardStyleSheet(card->card->objectName(), palette_, 12));
        setLabelStyle(*card->title, panelFont(16, QFont::DemiBold), palette_.text());
        card->search->setPanelPalette(palette_);
        card->table->setPanelPalette(palette_);
        setLabelStyle(*card->footer, panelFont(13, QFont::Normal), palette_.mutedText());
    }
}

void OptionsManagementPage::showMessage(const QString &text)
{
    // This page's messages take the place of the one shown.
    SnackBar::showMessage(this, text, SnackBarMode::hideShown);
}

// The controller's own error text when there is one that is not empty, else `fallback`. A page
// that has lost its controller gets the fallback too.
QString OptionsManagementPage::errorOr(const QString &fallback) const
{
    const std::optional<QString> message = controller_ ? controller_->errorMessage() : std::nullopt;
    return message && !message->isEmpty() ? *message : fallback;
}

// Opens the editor for a new category, or for the one with `id`, and saves what was accepted. The
// steps are: look the item up, build the card, await the dialog, wait out the closing pause, call
// the controller, report. Closing without saving ends it silently.
QCoro::Task<void> OptionsManagementPage::showCategoryEditor(std::optional<qint64> id)
{
    QPointer<OptionsManagementPage> self(this);
    // Taken at the start, so a later change of the setting affects only editors opened after it.
    const std::chrono::milliseconds closeDelay = editorCloseDelay_;
    std::optional<OptionCategoryItem> item;
    if (id) {
        item = controller_ ? findById(controller_->categories(), *id) : std::nullopt;
        // The category may have left the list since its row was drawn; then no editor opens.
        if (!item)
            co_return;
    }
    auto *card = new CatalogDialogCard(palette_, u"optionCategoryEditorDialog"_s,
                                       item ? u"Seçenek Kategorisini Düzenle"_s : u"Seçenek Kategorisi Oluştur"_s,
                                       editorWidth);
    card->addLabel(u"Kategori Adı"_s);
    QLineEdit *titleField = card->addLineEdit(u"optionCategoryTitleField"_s, item ? item->title : QString());
    card->addLabel(u"Maksimum Seçim"_s);
    QLineEdit *maxField = card->addLineEdit(u"optionMaxSelectionField"_s,
                                            item ? QString::number(item->maxSelection) : u"0"_s);
    maxField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    card->addNote(u"0 girildiğinde seçim sınırı uygulanmaz."_s);
    QComboBox *statusBox = card->addStatusChoice(u"optionCategoryStatusField"_s, item ? item->isActive : true);
    card->addAction(u"closeOptionCategoryEditorButton"_s, u"Kapat"_s, false);
    card->addAction(u"saveOptionCategoryButton"_s, u"Kaydet"_s, true);

    struct Result {
        QString title;
        qint64 maxSelection = 0;
        bool isActive = true;
    };
    // Shared between this coroutine and `accept`. It takes the values out of the fields while they
    // exist, so nothing after the dialog has to read a widget. It stays empty unless `accept`
    // succeeds.
    auto result = std::make_shared<std::optional<Result>>();
    // Returns false for a blank name or an unusable limit and leaves `result` unset. A name is
    // saved trimmed.
    auto accept = [=]() -> bool {
        const QString name = titleField->text().trimmed();
        const std::optional<qint64> maximum = parseMaxSelection(maxField->text());
        if (name.isEmpty() || !maximum)
            return false;
        *result = Result{name, *maximum, statusBox->currentData().toBool()};
        return true;
    };
    QPointer<ModalOverlay> overlay = openCatalogDialog(this, card, u"closeOptionCategoryEditorButton"_s,
                                                       u"saveOptionCategoryButton"_s, accept);
    titleField->setFocus(Qt::OtherFocusReason);
    co_await ModalOverlay::answer(overlay);
    // `this` may be gone after any await, so the guard is tested before a member is used; the
    // pause below reads a local copy for the same reason.
    if (!self)
        co_return; // the page went while its editor was open
    co_await QCoro::sleepFor(closeDelay);
    // Three reasons to stop: the page went during the pause, the dialog closed without an accepted
    // result, or the page no longer has a controller.
    if (!self || !*result || !controller_)
        co_return;
    const Result edited = **result;
    QPointer<OptionsController> controller = controller_;
    const bool saved = co_await controller->saveCategory(id, edited.title, edited.maxSelection, edited.isActive);
    if (!self)
        co_return;
    if (saved)
        showMessage(id ? u"Seçenek kategorisi başarıyla güncellendi."_s : u"Seçenek kategorisi başarıyla oluşturuldu."_s);
    else
        showMessage(errorOr(u"İşlem tamamlanamadı."_s));
}

// Follows the same steps as showCategoryEditor(), with a category to choose and a price in place
// of the limit.
QCoro::Task<void> OptionsManagementPage::showOptionEditor(std::optional<qint64> id)
{
    QPointer<OptionsManagementPage> self(this);
    const std::chrono::milliseconds closeDelay = editorCloseDelay_;
    // Works on a copy, so the choices in the box stay as they were when the editor opened even if
    // the controller lists again meanwhile.
    const QList<OptionCategoryItem> categories = controller_ ? controller_->categories() : QList<OptionCategoryItem>{};
    if (categories.isEmpty()) {
        showMessage(u"Önce bir seçenek kategorisi oluşturmalısınız."_s);
        co_return;
    }
    std::optional<ProductOptionItem> item;
    if (id) {
        item = controller_ ? findById(controller_->options(), *id) : std::nullopt;
        if (!item)
            co_return;
    }
    auto *card = new CatalogDialogCard(palette_, u"optionEditorDialog"_s,
                                       item ? u"Seçeneği Düzenle"_s : u"Seçenek Oluştur"_s, editorWidth);
    // The option's category, else the first; one not listed shows none and stays unless replaced.
    auto chosenCategory = std::make_shared<qint64>(item ? item->categoryId : categories.first().id);
    QComboBox *categoryBox = card->addComboBox(u"optionCategoryField"_s);
    for (const OptionCategoryItem &category : categories)
        categoryBox->addItem(category.title, category.id);
    // findData() gives -1 for a category that is not listed, which leaves the box blank. With
    // categories 1 and 2 and an option in 7, the box shows nothing, and saving untouched sends 7
    // again.
    categoryBox->setCurrentIndex(categoryBox->findData(QVariant::fromValue(*chosenCategory)));
    // `activated` fires on a choice by the user and not on setCurrentIndex(), so filling the box
    // cannot overwrite the stored id.
    connect(categoryBox, &QComboBox::activated, categoryBox, [categoryBox, chosenCategory](int index) {
        *chosenCategory = categoryBox->itemData(index).toLongLong();
    });
    card->addLabel(u"Seçenek Adı"_s);
    QLineEdit *titleField = card->addLineEdit(u"optionTitleField"_s, item ? item->title : QString());
    card->addLabel(u"Fiyat"_s);
    QLineEdit *priceField =
        card->addLineEdit(u"optionPriceField"_s, item ? catalogPriceText(item->price) : u"0.00"_s);
    priceField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QComboBox *statusBox = card->addStatusChoice(u"optionStatusField"_s, item ? item->isActive : true);
    card->addAction(u"closeOptionEditorButton"_s, u"Kapat"_s, false);
    card->addAction(u"saveOptionButton"_s, u"Kaydet"_s, true);

    struct Result {
        QString title;
        qint64 categoryId = 0;
        double price = 0;
        bool isActive = true;
    };
    auto result = std::make_shared<std::optional<Result>>();
    // Reads the category from `chosenCategory`, not from the box, whose current data would be
    // empty for an unlisted one.
    auto accept = [=]() -> bool {
        const QString name = titleField->text().trimmed();
        const std::optional<double> price = parseCatalogPrice(priceField->text());
        if (name.isEmpty() || !price)
            return false;
        *result = Result{name, *chosenCategory, *price, statusBox->currentData().toBool()};
        return true;
    };
    QPointer<ModalOverlay> overlay =
        openCatalogDialog(this, card, u"closeOptionEditorButton"_s, u"saveOptionButton"_s, accept);
    titleField->setFocus(Qt::OtherFocusReason);
    co_await ModalOverlay::answer(overlay);
    if (!self)
        co_return; // the page went while its editor was open
    co_await QCoro::sleepFor(closeDelay);
    if (!self || !*result || !controller_)
        co_return;
    const Result edited = **result;
    QPointer<OptionsController> controller = controller_;
    const bool saved =
        co_await controller->saveOption(id, edited.categoryId, edited.title, edited.price, edited.isActive);
    if (!self)
        co_return;
    if (saved)
        showMessage(id ? u"Seçenek başarıyla güncellendi."_s : u"Seçenek başarıyla oluşturuldu."_s);
    else
        showMessage(errorOr(u"İşlem tamamlanamadı."_s));
}

// The page guard is taken before the await, because the row's action starts this and the page may
// close before the answer comes. The row itself disappears through the controller's change signal.
QCoro::Task<void> OptionsManagementPage::deleteCategory(qint64 id)
{
    QPointer<OptionsManagementPage> self(this);
    if (!controller_)
        co_return;
    QPointer<OptionsController> controller = controller_;
    const bool removed = co_await controller->deleteCategory(id);
    if (!self)
        co_return;
    showMessage(removed ? u"Seçenek kategorisi başarıyla silindi."_s : errorOr(u"Kategori silinemedi."_s));
}

QCoro::Task<void> OptionsManagementPage::deleteOption(qint64 id)
{
    QPointer<OptionsManagementPage> self(this);
    if (!controller_)
        co_return;
    QPointer<OptionsController> controller = controller_;
    const bool removed = co_await controller->deleteOption(id);
    if (!self)
        co_return;
    // errorOr() reads the controller, so it may run only after the guard above has shown that the
    // page still exists.
    showMessage(removed ? u"Seçenek başarıyla silindi."_s : errorOr(u"Seçenek silinemedi."_s));
}

// Serves both ordering buttons: `categories` selects the list, the title and the controller call.
// The dialog works on copied ids and titles, so the tables do not move until the controller has a
// new list.
QCoro::Task<void> OptionsManagementPage::showOrdering(bool categories)
{
    QPointer<OptionsManagementPage> self(this);
    if (!controller_)
        co_return;
    // Every entry in the controller's order: neither the search nor the table's sort applies.
    QList<OrderingEntry> entries;
    if (categories) {
        for (const OptionCategoryItem &item : controller_->categories())
            entries.append(OrderingEntry{item.id, item.title});
    } else {
        for (const ProductOptionItem &item : controller_->options())
            entries.append(OrderingEntry{item.id, item.title});
    }
    OrderingDialog::Options options;
    options.title = categories ? u"Kategori Sıralaması"_s : u"Seçenek Sıralaması"_s;
    options.listSize = QSize(480, 390);
    options.entrySpacing = 7;
    options.entryBackground = [](const PanelPalette &p) { return p.hover(); };
    const std::optional<QList<QVariant>> order = co_await OrderingDialog::ask(this, palette_, options, entries);
    // Closing the dialog gives no order, and nothing is sent. The controller is tested again
    // because it may have gone or been replaced while the dialog was open.
    if (!self || !order || !controller_)
        co_return;
    // The keys come back as the ids put in above, now in the chosen order: entries 4, 9, 2 with
    // the 4 moved last give 9, 2, 4. The position in this list is the only rank information sent.
    QList<qint64> ids;
    for (const QVariant &id : *order)
        ids.append(id.toLongLong());
    QPointer<OptionsController> controller = controller_;
    bool done = false;
    if (categories)
        done = co_await controller->reorderCategories(ids);
    else
        done = co_await controller->reorderOptions(ids);
    if (!self)
        co_return;
    showMessage(done ? u"Sıralama başarıyla güncellendi."_s : errorOr(u"Sıralama güncellenemedi."_s));
}

} // namespace velnora
