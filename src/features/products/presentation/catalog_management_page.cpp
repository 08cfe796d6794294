/*
 * Shows the catalogue's categories or variants in one table and carries out edits, deletes and
 * reordering on them. rows_ is the list everything reads: syncRows fills it from the controller of
 * the page's kind when that signals a change, and refresh filters it and rewrites the table, the
 * footer and the error line. The three coroutines open a dialog, wait for its answer, then call
 * that controller, or change rows_ directly when there is none. The page may be deleted during a
 * wait, so each coroutine tests a QPointer to it before using it again.
 */
#include "features/products/presentation/catalog_management_page.h"

#include "core/async/fire_and_forget.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_helpers.h"
#include "features/products/presentation/catalog_list_widgets.h"
#include "features/products/presentation/catalog_table_page.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/variants_controller.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr int editorWidth = 470;

enum Column { rankColumn, titleColumn };

// A starting row for a page without a controller. categoryName is null in the category samples,
// which leaves the row's optional category empty.
struct Sample {
    const char16_t *title;
    const char16_t *categoryName;
    bool isActive;
};

} // namespace

CatalogManagementPage::CatalogManagementPage(const PanelPalette &palette, CatalogManagementKind kind,
                                             CategoriesController *categoriesController,
                                             VariantsController *variantsController, QWidget *parent)
    : CatalogTablePage(palette, parent), kind_(kind), categoriesController_(categoriesController),
      variantsController_(variantsController)
{
    setObjectName(isVariants() ? u"productVariantsPage"_s : u"productCategoriesPage"_s);

    // The order here is the order in which refresh() appends a row's cells, so a column added or
    // moved here needs the same change there.
    QList<DataTableColumn> columns{
        {u"Sıra"_s, u"rank"_s, 100, 1, Qt::AlignRight},
        {isVariants() ? u"Varyant"_s : u"Başlık"_s, u"title"_s, 0, 3},
    };
    if (isVariants())
        columns.append({u"Kategori"_s, u"category"_s, 0, 2});
    columns.append({u"Durum"_s, u"status"_s, 150});
    columns.append({u"İşlemler"_s, u"actions"_s, 170, 1, Qt::AlignRight});
    // Creates table_, search_, error_ and both header buttons, so it has to run before the lines
    // below that configure and connect them.
    buildFrame({.orderButtonName = u"catalogOrderingButton"_s,
                .createButtonName = isVariants() ? u"createVariantButton"_s : u"createCategoryButton"_s,
                .createText = entityLabel() + u" Oluştur"_s,
                .wrapHeader = false,
                .cardName = u"catalogCard"_s,
                .searchName = u"catalogSearchField"_s,
                .tableName = u"catalogDataTable"_s,
                .footerName = u"catalogFooter"_s,
                .columns = columns,
                .minimumTableWidth = isVariants() ? 940 : 780});
    table_->setTableName(isVariants() ? u"Varyantlar"_s : u"Kategoriler"_s);
    // Columns are looked up by name because their position depends on the kind: the status is
    // column 3 for variants but 2 for categories, which have no category column.
    table_->setCellPainter(table_->columnIndex(u"status"_s), paintCatalogStatusBadge);
    table_->setCellWidgetFactory(
        table_->columnIndex(u"actions"_s), [this](const DataTableRow &row, const PanelPalette &p, QWidget *parent) {
            // The actions receive a row key, not a Row, and look the row up again when they run. A
            // button thus acts on the row's current data, or does nothing if the row has gone.
            return catalogRowActions(
                p, this, row.id.toLongLong(), [this](qint64 key) { fireAndForget(showEditor(key), "catalog editor"); },
                [this](qint64 key) { fireAndForget(removeRow(key), "catalog delete"); }, parent);
        });
    reuseCatalogRowActions(table_, table_->columnIndex(u"actions"_s));

    connect(search_, &QLineEdit::textChanged, this, &CatalogManagementPage::refresh);
    connect(table_, &DataTable::sortChanged, this, &CatalogManagementPage::refresh);
    // The pointer is tested at click time as well, since the controller may have been destroyed
    // after the page was built; a retry then does nothing.
    connect(error_, &CatalogErrorLine::retryRequested, this, [this] {
        if (isVariants() && variantsController_)
            fireAndForget(variantsController_->load(true), "variants retry");
        else if (!isVariants() && categoriesController_)
            fireAndForget(categoriesController_->load(true), "categories retry");
    });
    connect(orderButton_, &QPushButton::clicked, this, [this] { fireAndForget(showOrdering(), "catalog ordering"); });
    connect(createButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(showEditor(std::nullopt), "catalog editor"); });

    // Only the controller of the page's kind is followed.
    if (isVariants() && variantsController_)
        connect(variantsController_, &ChangeNotifier::changed, this, &CatalogManagementPage::syncRows);
    else if (!isVariants() && categoriesController_)
        connect(categoriesController_, &ChangeNotifier::changed, this, &CatalogManagementPage::syncRows);

    // The controller may already hold a list, and its signal reports later changes only, so the
    // first fill is done by hand.
    if (hasController()) {
        syncRows();
    } else {
        static const Sample categorySamples[] = {
            {u"SICAK İÇECEKLER", nullptr, true}, {u"SOĞUK İÇECEKLER", nullptr, true},
            {u"ÇORBALAR", nullptr, true},        {u"ANA YEMEKLER", nullptr, true},
            {u"PİZZALAR", nullptr, true},        {u"BURGERLER", nullptr, true},
            {u"SALATALAR", nullptr, false},      {u"TATLILAR", nullptr, true},
        };
        static const Sample variantSamples[] = {
            {u"Küçük", u"SICAK İÇECEKLER", true}, {u"Orta", u"SICAK İÇECEKLER", true},
            {u"Büyük", u"SICAK İÇECEKLER", true}, {u"Yarım", u"ANA YEMEKLER", true},
            {u"Tam", u"ANA YEMEKLER", true},      {u"Tek", u"BURGERLER", true},
            {u"Duble", u"BURGERLER", true},       {u"Aile Boyu", u"PİZZALAR", false},
        };
        const Sample *samples = isVariants() ? variantSamples : categorySamples;
        // Both sample arrays have exactly eight entries, which this bound relies on. Keys and
        // ranks run from 1 to 8, leaving 9 as the next local key; id stays empty, as no controller
        // knows these rows.
        for (int i = 0; i < 8; ++i) {
            Row row;
            row.key = nextLocalKey_++;
            row.rank = i + 1;
            row.title = QString::fromUtf16(samples[i].title);
            if (samples[i].categoryName)
                row.categoryName = QString::fromUtf16(samples[i].categoryName);
            row.isActive = samples[i].isActive;
            rows_.append(row);
        }
        refresh();
    }
    // The base constructor only stores the palette, so the first colouring has to be asked for
    // once the widgets exist.
    applyPalette();
}

// QObject would drop these connections itself, but only after rows_ and the other members are
// destroyed. Cutting them here keeps a late change signal from reaching syncRows on a
// half-destroyed page.
CatalogManagementPage::~CatalogManagementPage()
{
    if (categoriesController_)
        disconnect(categoriesController_, nullptr, this, nullptr);
    if (variantsController_)
        disconnect(variantsController_, nullptr, this, nullptr);
}

QString CatalogManagementPage::entityLabel() const
{
    return isVariants() ? u"Varyant"_s : u"Kategori"_s;
}

bool CatalogManagementPage::hasController() const
{
    return isVariants() ? bool(variantsController_) : bool(categoriesController_);
}

// Pairs of id and title in the controller's order. The list is empty without a categories
// controller, even on a variants page, and showEditor then refuses to open a variant.
QList<QPair<qint64, QString>> CatalogManagementPage::categoryChoices() const
{
    QList<QPair<qint64, QString>> choices;
    if (categoriesController_) {
        for (const ProductCategory &category : categoriesController_->categories())
            choices.append({category.id, category.title}); // hidden ones too
    }
    return choices;
}

// Returns a copy, so the coroutines can keep using the row after a wait even if syncRows has
// replaced rows_ meanwhile.
std::optional<CatalogManagementPage::Row> CatalogManagementPage::rowByKey(qint64 key) const
{
    for (const Row &row : rows_) {
        if (row.key == key)
            return row;
    }
    return std::nullopt;
}

// Replaces the whole list instead of merging. A controller row uses its id as its key too (the
// first two values), so keys stay the same across reloads and an open dialog or a button still
// finds its row.
void CatalogManagementPage::syncRows()
{
    QList<Row> rows;
    if (isVariants() && variantsController_) {
        for (const ProductVariant &variant : variantsController_->variants())
            rows.append(Row{variant.id, variant.id, variant.rank, variant.title, variant.categoryName,
                            variant.categoryId, variant.isActive});
    } else if (!isVariants() && categoriesController_) {
        for (const ProductCategory &category : categoriesController_->categories())
            rows.append(Row{category.id, category.id, category.rank, category.title, std::nullopt,
                            std::nullopt, category.isActive});
    }
    rows_ = rows;
    refresh();
}

// An empty query passes every row. Otherwise a row stays when its title or its category name
// matches, so typing a category's name on the variants page lists its variants.
QList<CatalogManagementPage::Row> CatalogManagementPage::filteredRows() const
{
    const QString query = search_->query();
    if (query.isEmpty())
        return rows_;
    QList<Row> found;
    for (const Row &row : rows_) {
        if (matchesSearch(row.title, query) || (row.categoryName && matchesSearch(*row.categoryName, query)))
            found.append(row);
    }
    return found;
}

// Rebuilds the table from rows_ and the current query, then updates the error line. It runs after
// each change of rows_, search text or sorting, and leaves rows_ itself untouched.
void CatalogManagementPage::refresh()
{
    const QList<Row> shown = filteredRows();
    QList<DataTableRow> tableRows;
    tableRows.reserve(shown.size());
    for (const Row &row : shown) {
        DataTableRow tableRow;
        tableRow.id = row.key;
        tableRow.values << QString::number(row.rank) << row.title;
        // Values are what a cell shows, sort values what it is ordered by, and both lists must
        // stay the same length. The rank is sorted as a number because as text "10" would come
        // before "9".
        tableRow.sortValues << row.rank << row.title;
        if (isVariants()) {
            tableRow.values << row.categoryName.value_or(u"-"_s);
            // A missing category shows "-" but sorts as a null value, so the dash does not take
            // part in the ordering as if it were a name.
            tableRow.sortValues << (row.categoryName ? QVariant(*row.categoryName) : QVariant());
        }
        tableRow.values << catalogStatusText(row.isActive) << QVariant();
        // The status sorts by its flag rather than its text. The actions cell has no text of its
        // own and sorts by id, or by rank for a local row without one.
        tableRow.sortValues << row.isActive << (row.id ? QVariant(*row.id) : QVariant(row.rank));
        tableRows.append(tableRow);
    }
    // The table sorts by its column through sortedTableRows.
    table_->setRows(tableRows);
    footer_->setText(catalogFooterText(int(shown.size()), int(shown.size())));

    bool failed = false;
    std::optional<QString> message;
    if (isVariants() && variantsController_) {
        failed = variantsController_->status() == CatalogLoadStatus::error;
        message = variantsController_->errorMessage();
    } else if (!isVariants() && categoriesController_) {
        failed = categoriesController_->status() == CatalogLoadStatus::error;
        message = categoriesController_->errorMessage();
    }
    // The controller's own message wins when it has text. A failure does not empty the table: rows
    // already in rows_ stay visible under the error line.
    if (failed) {
        const QString fallback = isVariants() ? u"Varyantlar alınamadı."_s : u"Kategoriler alınamadı."_s;
        error_->setMessage(message && !message->isEmpty() ? *message : fallback);
    }
    error_->setVisible(failed);
}

// The last error of the controller of the page's kind. Without a message, or without that
// controller, callers supply their own text through value_or.
std::optional<QString> CatalogManagementPage::controllerError() const
{
    std::optional<QString> message;
    if (isVariants() && variantsController_)
        message = variantsController_->errorMessage();
    else if (!isVariants() && categoriesController_)
        message = categoriesController_->errorMessage();
    return nonEmptyText(message);
}

// Edits the row of `key`, or creates a new one when it is empty. The dialog only fills `result`;
// saving happens here after it has closed. What is needed after the first wait is copied into
// locals beforehand.
QCoro::Task<void> CatalogManagementPage::showEditor(std::optional<qint64> key)
{
    QPointer<CatalogManagementPage> self(this);
    const std::chrono::milliseconds closeDelay = editorCloseDelay_;
    const std::optional<Row> row = key ? rowByKey(*key) : std::nullopt;
    // The row can vanish between the click and this queued call; there is then nothing to edit.
    if (key && !row)
        co_return;
    const QList<QPair<qint64, QString>> choices = categoryChoices();
    if (isVariants() && choices.isEmpty()) {
        showMessage(u"Varyant oluşturmak için önce bir kategori oluşturun."_s, noCategoryMessageDuration);
        co_return;
    }

    const QString title = row ? entityLabel() + u" Düzenle"_s : u"Yeni "_s + entityLabel() + u" Oluştur"_s;
    auto *card = new CatalogDialogCard(palette_, isVariants() ? u"variantEditorDialog"_s : u"categoryEditorDialog"_s,
                                       title, editorWidth);
    // The chosen category: the row's, else the first choice; a choice replaces it.
    auto chosenCategory = std::make_shared<std::optional<qint64>>();
    // A variant must belong to a category. The shared pointer lets the combo box handler and
    // `accept` see the same choice, where a plain optional captured by value would freeze the
    // initial one.
    if (isVariants()) {
        *chosenCategory = row && row->categoryId ? row->categoryId : std::optional<qint64>(choices.first().first);
        card->addLabel(u"Kategori"_s);
        QComboBox *categoryBox = card->addComboBox(u"catalogCategoryField"_s);
        for (const auto &[id, name] : choices)
            categoryBox->addItem(name, id);
        // findData gives -1 when the row's category is no longer listed, e.g. category 7 among
        // choices 3 and 5. The box then shows no choice, and `accept` refuses to save until one is
        // picked.
        categoryBox->setCurrentIndex(categoryBox->findData(QVariant::fromValue(**chosenCategory)));
        // activated fires only for a choice made by the user, so the setCurrentIndex call above
        // does not overwrite the stored category.
        connect(categoryBox, &QComboBox::activated, categoryBox, [categoryBox, chosenCategory](int index) {
            *chosenCategory = categoryBox->itemData(index).toLongLong();
        });
    }
    card->addLabel(isVariants() ? u"Varyant Adı"_s : u"Kategori Adı"_s);
    QLineEdit *titleField = card->addLineEdit(u"catalogTitleField"_s, row ? row->title : QString(),
                                              isVariants() ? u"Örn. Orta"_s : u"Örn. SICAK İÇECEKLER"_s);
    card->addLabel(u"Durum"_s);
    QComboBox *statusBox = card->addStatusChoice(u"catalogStatusField"_s, row ? row->isActive : true);
    card->addAction(u"closeCatalogEditorButton"_s, u"Kapat"_s, false);
    card->addAction(u"saveCatalogButton"_s, u"Kaydet"_s, true);

    struct Result {
        qint64 rank = 0;
        QString title;
        std::optional<QString> categoryName;
        std::optional<qint64> categoryId;
        bool isActive = true;
    };
    // Stays empty unless `accept` succeeds. This, not the dialog's answer, later tells a save from
    // a dismissal.
    auto result = std::make_shared<std::optional<Result>>();
    // An edited row keeps its rank. A new one is ranked from all of rows_, so an active search
    // does not influence it.
    const qint64 rank = row ? row->rank : nextCatalogRank(rows_);
    const bool variants = isVariants();
    // Returning false leaves the dialog open. A title of blanks only is refused, and the stored
    // title is the trimmed one. The lambda uses `variants` rather than isVariants() so that it
    // does not capture the page.
    auto accept = [=]() -> bool {
        const QString name = titleField->text().trimmed();
        if (name.isEmpty())
            return false;
        Result edited{rank, name, std::nullopt, std::nullopt, statusBox->currentData().toBool()};
        if (variants) {
            const auto choice = std::find_if(choices.cbegin(), choices.cend(), [&](const auto &c) {
                return *chosenCategory && c.first == **chosenCategory;
            });
            if (choice == choices.cend())
                return false; // waits for a listed category
            edited.categoryId = choice->first;
            edited.categoryName = choice->second;
        }
        *result = edited;
        return true;
    };
    QPointer<ModalOverlay> overlay =
        openCatalogDialog(this, card, u"closeCatalogEditorButton"_s, u"saveCatalogButton"_s, accept);
    titleField->setFocus(Qt::OtherFocusReason);
    co_await ModalOverlay::answer(overlay);
    if (!self)
        co_return; // the page went while its editor was open
    // Lets the closing dialog finish before the save and its message. The page can be deleted
    // during this pause too, hence the second check.
    co_await QCoro::sleepFor(closeDelay);
    if (!self || !*result)
        co_return;
    const Result edited = **result;

    // With a controller rows_ is not touched here; the new data arrives through its change signal.
    // A new entry passes an empty id. Dereferencing categoryId is valid because `accept` stores no
    // variant result without a category. Only the category save passes the rank.
    bool saved = false;
    if (variants && variantsController_) {
        QPointer<VariantsController> controller = variantsController_;
        saved = co_await controller->save(row ? row->id : std::nullopt, *edited.categoryId, edited.title,
                                          edited.isActive);
    } else if (!variants && categoriesController_) {
        QPointer<CategoriesController> controller = categoriesController_;
        saved = co_await controller->save(row ? row->id : std::nullopt, edited.title, edited.rank, edited.isActive);
    } else {
        // A new local row takes a fresh key, 9 for the first one after the eight samples, and is
        // appended. An edited row keeps its key and is replaced in place.
        Row local;
        if (row)
            local = *row;
        else
            local.key = nextLocalKey_++;
        local.rank = edited.rank;
        local.title = edited.title;
        local.categoryName = edited.categoryName;
        local.categoryId = edited.categoryId;
        local.isActive = edited.isActive;
        const auto at = std::find_if(rows_.begin(), rows_.end(), [&](const Row &r) { return r.key == local.key; });
        if (at != rows_.end())
            *at = local;
        else
            rows_.append(local);
        refresh();
        saved = true;
    }
    // The controller call was another wait, so the page has to be checked once more before it
    // shows a message.
    if (!self)
        co_return;
    if (saved)
        showMessage(variants ? u"Varyant başarıyla kaydedildi."_s : u"Kategori başarıyla kaydedildi."_s,
                    SnackBar::defaultDuration);
    else
        showMessage(controllerError().value_or(variants ? u"Varyant kaydedilemedi."_s : u"Kategori kaydedilemedi."_s),
                    SnackBar::defaultDuration);
}

// Asks first, then deletes through the controller or from the local rows. The row is copied before
// the question, so its id and title remain usable if the list is reloaded while the dialog is
// open.
QCoro::Task<void> CatalogManagementPage::removeRow(qint64 key)
{
    QPointer<CatalogManagementPage> self(this);
    const std::optional<Row> row = rowByKey(key);
    if (!row)
        co_return;
    const bool variants = isVariants();
    CatalogConfirmation confirmation;
    confirmation.objectName = u"catalogDeleteDialog"_s;
    confirmation.title = entityLabel() + u" Sil"_s;
    confirmation.text =
        row->title + (variants ? u" varyantı sistemden kaldırılacak."_s : u" kategorisi sistemden kaldırılacak."_s);
    const bool confirmed = co_await askCatalogConfirmation(this, palette_, confirmation);
    if (!self || !confirmed)
        co_return;

    // Stays false when there is a controller but the row has no id: no branch runs and the failure
    // message is shown.
    bool removed = false;
    if (variants && variantsController_ && row->id) {
        QPointer<VariantsController> controller = variantsController_;
        removed = co_await controller->remove(*row->id);
    } else if (!variants && categoriesController_ && row->id) {
        QPointer<CategoriesController> controller = categoriesController_;
        removed = co_await controller->remove(*row->id);
    } else if (!hasController()) {
        rows_.removeIf([key](const Row &r) { return r.key == key; });
        refresh();
        removed = true;
    }
    if (!self)
        co_return;
    if (removed)
        showMessage(variants ? u"Varyant başarıyla silindi."_s : u"Kategori başarıyla silindi."_s,
                    SnackBar::defaultDuration);
    else
        showMessage(controllerError().value_or(variants ? u"Varyant silinemedi."_s : u"Kategori silinemedi."_s),
                    SnackBar::defaultDuration);
}

QCoro::Task<void> CatalogManagementPage::showOrdering()
{
    QPointer<CatalogManagementPage> self(this);
    // Every row in the controller's order: neither the search nor the table's sort applies.
    const QList<Row> rows = rows_;
    OrderingDialog::Options options;
    options.objectName = u"catalogOrderingDialog"_s;
    options.title = entityLabel() + u" Sıralaması"_s;
    options.saveObjectName = u"saveCatalogOrderingButton"_s;
    options.listSize = QSize(470, 420);
    const std::optional<QList<Row>> chosen = co_await askCatalogOrder(this, palette_, options, rows);
    if (!self || !chosen)
        co_return;

    QList<Row> ordered = *chosen;
    // Taken from the order chosen in the dialog, since that order is what reorder() is given.
    const QList<qint64> ids = catalogRowIds(ordered);

    const bool variants = isVariants();
    bool done = false;
    // The size is compared with the list as it was when the dialog opened. With 8 rows but only 7
    // ids nothing is sent, `done` stays false and the failure message appears.
    if (hasController()) {
        // Sent also when nothing moved; a row without an id fails the step.
        if (ids.size() == rows.size()) {
            if (variants) {
                QPointer<VariantsController> controller = variantsController_;
                done = co_await controller->reorder(ids);
            } else {
                QPointer<CategoriesController> controller = categoriesController_;
                done = co_await controller->reorder(ids);
            }
        }
    } else {
        // The rows are ranked before they become the page's list, so the rank column refresh()
        // writes agrees with the new order.
        rankCatalogRowsInOrder(ordered);
        rows_ = ordered;
        refresh();
        done = true;
    }
    if (!self)
        co_return;
    if (done)
        showMessage(variants ? u"Varyant sıralaması güncellendi."_s : u"Kategori sıralaması güncellendi."_s,
                    SnackBar::defaultDuration);
    else
        showMessage(controllerError().value_or(u"Sıralama güncellenemedi."_s), SnackBar::defaultDuration);
}

} // namespace velnora
