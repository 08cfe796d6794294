/*
 * Shows a table with one row per product and, in its last column, a price field for each variant
 * of the product's category, and sends the whole grid in one save. Prices, typed texts and invalid
 * marks are kept in maps under a "product:variant" key, apart from the widgets, because fields
 * exist just for rows near the viewport and are reused while scrolling. A controller change runs
 * onControllerChanged(), which may refill the maps through syncDrafts() and then calls rebuild();
 * that makes the rows, sets their heights and ends in layoutLiveRows(), which binds fields to
 * rows. syncDrafts() must come before rebuild(), which reads the drafts for its sort values. Edits
 * flow back through onFieldEdited(), and save() reads the maps, not the widgets.
 */
#include "features/products/presentation/bulk_price_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "features/products/presentation/bulk_prices_controller.h"
#include "features/products/presentation/catalog_list_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t arrowBackSymbol = 0xe5c4;
constexpr char32_t saveSymbol = 0xe161;

// These values index the column list given to DataTable in the constructor as well as the values
// and sortValues filled in rebuild(), so all of them must keep the same order.
enum Column { titleColumn, categoryColumn, pricesColumn };

// The table's cells keep 16 pixels on either side (DataTable's padding).
constexpr int cellPadding = 16;
constexpr int fieldGap = 8;
constexpr int rowPadding = 5;
constexpr int minimumRowHeight = 54;
// Also the lower bound in updatePriceWidthCap(): in a narrower view the table scrolls sideways
// instead of squeezing the price column further.
constexpr int minimumTableWidth = 1000;
constexpr int saveButtonWidth = 165;
constexpr int saveButtonHeight = 46;

const QString savedText = u"Fiyatlar API sunucusuna başarıyla kaydedildi."_s;
const QString saveFailedText = u"Fiyatlar kaydedilemedi."_s;
const QString nothingToSaveText = u"Kaydedilecek ürün fiyatı bulunamadı."_s;
const QString invalidPricesText = u"Geçersiz fiyatları düzeltin."_s;
const QString serviceUnavailableText = u"Toplu fiyat servisi kullanılamıyor."_s;

// Rounds for display and leaves the draft alone: a price of 12.346 shows as "12.35" but is still
// saved as 12.346 unless the field is edited. The decimal sign is a point in every locale.
QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}

// The width of `count` fields side by side.
int lineWidth(int count)
{
    // n fields have n - 1 gaps between them; the test for zero keeps an empty row from getting a
    // width of minus one gap.
    return count > 0 ? count * BulkPriceField::fieldWidth + (count - 1) * fieldGap : 0;
}

// A text column's natural width as the table measures it: its widest cell or its heading (with
// the sort mark), and the cell padding.
int textColumnWidth(const QString &heading, const QStringList &cells, QFont::Weight weight)
{
    // The heading is measured in its own font, with 20 pixels added for the sort mark, and the
    // cells in theirs, so a short heading over long names does not set the width.
    int widest = QFontMetrics(panelFont(13, QFont::DemiBold)).horizontalAdvance(heading) + 20;
    const QFontMetrics metrics(panelFont(14, weight));
    for (const QString &cell : cells)
        widest = std::max(widest, metrics.horizontalAdvance(cell));
    return widest + 2 * cellPadding;
}

} // namespace

// Accepts a plain or exponent number with a comma or a point as decimal sign and returns nothing
// for other input. "12,5" gives 12.5; "1.234,50" becomes "1.234.50" and fails the pattern, so
// thousands separators are refused rather than misread; empty text fails too. Callers treat an
// empty result as an invalid field.
std::optional<double> parseBulkPrice(const QString &text)
{
    // Static, so the pattern is built once although this runs on each keystroke. It needs a digit
    // before or after the point: "5." and ".5" pass, "." does not. A minus sign passes here and is
    // refused by the value test below.
    static const QRegularExpression number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    QString normalized = text.trimmed();
    normalized.replace(u',', u'.');
    if (!number.match(normalized).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    // A number too large for a double, such as "1e999", matches the pattern and is stopped here,
    // as is any price below zero.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value == 0 ? 0.0 : value; // no "-0"
}

// --- price field --------------------------------------------------------------------------------

BulkPriceField::BulkPriceField(QWidget *parent) : QLineEdit(parent)
{
    setFixedSize(fieldWidth, fieldHeight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
}

// The label is drawn by paintEvent() and is not a child widget, hence the explicit update(); the
// accessible name gives screen readers the same text.
void BulkPriceField::setLabel(const QString &label)
{
    if (label == label_)
        return;
    label_ = label;
    setAccessibleName(label);
    update();
}

// Called on every keystroke and every bind, so an unchanged flag returns early and spares the
// costly restyling. The flag has to be stored before the style is polished again, because the
// matching rule is chosen at that moment.
void BulkPriceField::setMarked(bool marked)
{
    if (marked == marked_)
        return;
    marked_ = marked;
    // The style sheet reads the "invalid" property.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void BulkPriceField::setColors(const QColor &label, const QColor &suffix)
{
    labelColor_ = label;
    suffixColor_ = suffix;
    update();
}

// Tab is caught here and not in keyPressEvent(), because QWidget::event() uses it up for focus
// changes first. The page needs its own order: the next field may belong to a row that has no
// widgets yet. When the handler returns false, Qt's normal focus chain applies.
bool BulkPriceField::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress && tabHandler) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with the shift modifier; both count as
        // backwards. Combinations with Ctrl or Alt are left to the base class.
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if ((tab || backtab) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (tabHandler(this, tab))
                return true;
        }
    }
    return QLineEdit::event(event);
}

// The line edit paints first, then the label and the currency go on top. They stay clear of the
// typed text because the style sheet in applyPalette() pads the field by 14 pixels above and 30 on
// the right; change those numbers together with the rectangles here.
void BulkPriceField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setFont(panelFont(11, QFont::Medium));
    painter.setPen(labelColor_);
    const QFontMetrics labelMetrics(painter.font());
    painter.drawText(QRect(11, 4, width() - 22, labelMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     labelMetrics.elidedText(label_, Qt::ElideRight, width() - 22));
    painter.setFont(panelFont(13, QFont::Normal));
    painter.setPen(suffixColor_);
    painter.drawText(QRect(0, 14, width() - 11, height() - 16), Qt::AlignRight | Qt::AlignVCenter, u"TL"_s);
}

// --- page ---------------------------------------------------------------------------------------

BulkPricePage::BulkPricePage(const PanelPalette &palette, std::function<void()> onBackToProducts,
                             BulkPricesController *controller, QWidget *parent)
    : PanelPage(parent), palette_(palette), onBackToProducts_(std::move(onBackToProducts)), controller_(controller)
{
    setObjectName(u"bulkPricePage"_s);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 0, 32, 24);
    outer->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->addStretch(1);
    backButton_ = catalogHeaderButton(u"backToProductsButton"_s, u"Ürünlere Dön"_s, arrowBackSymbol, false);
    header->addWidget(backButton_);
    outer->addLayout(header);

    card_ = new QWidget;
    card_->setObjectName(u"bulkPriceCard"_s);
    card_->setAttribute(Qt::WA_StyledBackground, true);
    stack_ = new QStackedLayout(card_);

    progressPane_ = new QWidget(card_);
    auto *progressLayout = new QVBoxLayout(progressPane_);
    spinner_ = new Spinner(36, 3.5, palette_.text(), progressPane_);
    spinner_->setObjectName(u"bulkPriceProgress"_s);
    progressLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(progressPane_);

    errorView_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, card_);
    errorView_->setObjectName(u"bulkPriceErrorView"_s);
    stack_->addWidget(errorView_);

    contentPane_ = new QWidget(card_);
    auto *content = new QVBoxLayout(contentPane_);
    content->setContentsMargins(20, 20, 20, 16);
    content->setSpacing(14);
    // Each column takes its content's width, then its shares of what is left.
    table_ = new DataTable(palette_,
                           {{u"Ürün"_s, u"title"_s, 0, 3, Qt::AlignLeft, true, 1, QFont::Medium, true},
                            {u"Kategori"_s, u"category"_s, 0, 2, Qt::AlignLeft, true, 1, QFont::Normal, true},
                            {u"Varyant Fiyatları"_s, u"prices"_s, 0, 4, Qt::AlignRight, true, 1, QFont::Normal, true}},
                           contentPane_);
    // The function reads gridRows_ and priceWidthCap_, so both must be up to date before the table
    // measures its columns; rebuild() keeps that order.
    table_->setContentWidth(pricesColumn, [this](const DataTableRow &row) { return priceContentWidth(row); });
    table_->setObjectName(u"bulkPriceTable"_s);
    table_->setTableName(u"Ürün fiyatları"_s);
    table_->setMinimumTableWidth(minimumTableWidth);
    table_->setHeaderBackground([](const PanelPalette &p) { return p.hover(); });
    table_->setRowHeight(minimumRowHeight);
    table_->setSort(titleColumn, true);
    content->addWidget(table_, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    saveButton_ = catalogHeaderButton(u"saveBulkPricesButton"_s, u"Fiyatları Kaydet"_s, saveSymbol, true);
    saveButton_->setMinimumSize(saveButtonWidth, saveButtonHeight);
    saveSpinner_ = new Spinner(18, 2.2, QColor(Qt::white), saveButton_);
    saveSpinner_->setObjectName(u"bulkPriceSaveProgress"_s);
    saveSpinner_->hide();
    footer->addWidget(saveButton_);
    content->addLayout(footer);
    stack_->addWidget(contentPane_);
    outer->addWidget(card_, 1);

    QTableView *view = table_->view();
    // Lets eventFilter() see the viewport's resize before the table view handles it.
    view->viewport()->installEventFilter(this);
    // The cells are plain children of the viewport and not part of the model's painting, so each
    // scroll step, vertical or horizontal, has to move them and bind the rows that came into view.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &BulkPricePage::layoutLiveRows);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &BulkPricePage::layoutLiveRows);
    // The width of the price column decides how many fields fit on a line, so row heights are
    // worked out first and the fields placed afterwards in the new cells.
    connect(table_->header(), &QHeaderView::sectionResized, this, [this](int section, int oldSize, int newSize) {
        if (section == pricesColumn && oldSize != newSize) {
            applyRowHeights();
            layoutLiveRows();
        }
    });
    // The price column sorts by the lowest draft of the moment: the rows are made anew.
    connect(table_, &DataTable::sortChanged, this, &BulkPricePage::rebuild);
    connect(backButton_, &QPushButton::clicked, this, [this] {
        if (onBackToProducts_)
            onBackToProducts_();
    });
    ClickOnce::connect(saveButton_, this, [this] { return save(); }, "bulk price save");
    connect(errorView_, &ErrorRetryView::retryRequested, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(true), "bulk prices retry");
    });

    if (controller_)
        connect(controller_, &ChangeNotifier::changed, this, &BulkPricePage::onControllerChanged);
    // A controller handed in may already hold a grid, and its signal will not report that again,
    // so the present state is read once here. rebuild() comes last since it needs both the drafts
    // and the finished widgets.
    syncDrafts();
    applyPalette();
    rebuild();
}

// Each LiveRow is owned by this page and sits in exactly one of live_ and pool_: takeRow() and
// releaseRow() move it between them. Deleting both containers' contents therefore frees each one
// once.
BulkPricePage::~BulkPricePage()
{
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    // The cells go with the table's viewport.
    qDeleteAll(live_);
    qDeleteAll(pool_);
}

// Product 12 with variant 7 gives "12:7". The same string is the key of the draft maps and the
// object name of the bound field, and revealPriceField() and moveFocus() split it at the colon to
// get the ids back.
QString BulkPricePage::draftKey(qint64 productId, qint64 variantId)
{
    return QString::number(productId) + u':' + QString::number(variantId);
}

// Switching to another controller drops all unsaved edits, because syncDrafts() refills the maps
// from the new one. Null is allowed and leaves an empty table with nothing to save.
void BulkPricePage::setController(BulkPricesController *controller)
{
    if (controller == controller_)
        return;
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_, &ChangeNotifier::changed, this, &BulkPricePage::onControllerChanged);
    syncDrafts();
    rebuild();
}

// Matches by category and keeps the controller's order. syncDrafts() and rebuild() apply the same
// rule through a hash; if one of them changed, fields and saved entries would no longer cover the
// same pairs.
QList<BulkPriceVariant> BulkPricePage::variantsFor(const BulkPriceProduct &product) const
{
    QList<BulkPriceVariant> found;
    if (!controller_)
        return found;
    for (const BulkPriceVariant &variant : controller_->variants()) {
        if (variant.categoryId == product.categoryId)
            found.append(variant);
    }
    return found;
}

// Throws away every edit and takes the controller's prices as the new starting point, so it may
// run only when the edits are obsolete. A variant without a price for the product starts at 0, and
// prices for variants outside the product's category get no draft.
void BulkPricePage::syncDrafts()
{
    drafts_.clear();
    texts_.clear();
    marked_.clear();
    syncedProducts_.clear();
    syncedVariants_.clear();
    // After a reload the keys can be the same while the prices differ; without this flag bindRow()
    // would take such fields as up to date and leave the old text in them.
    fieldsRebindNeeded_ = true;
    if (!controller_)
        return;
    seenStatus_ = controller_->status();
    // These copies share their data with the controller's lists. That makes gridReplaced() a
    // pointer comparison, and since the old data stays alive here, a new list cannot turn up at
    // the same address.
    syncedProducts_ = controller_->products();
    syncedVariants_ = controller_->variants();
    QHash<qint64, QList<qint64>> variantIds;
    for (const BulkPriceVariant &variant : std::as_const(syncedVariants_))
        variantIds[variant.categoryId].append(variant.id);
    for (const BulkPriceProduct &product : std::as_const(syncedProducts_)) {
        for (qint64 variantId : variantIds.value(product.categoryId))
            drafts_.insert(draftKey(product.id, variantId), product.prices.value(variantId, 0.0));
    }
}

// Compares sizes and data addresses, not contents. Empty lists are equal by size alone, as their
// data pointers say nothing.
bool BulkPricePage::gridReplaced() const
{
    // The controller replaces its lists as a whole, so a new grid is a new list.
    const auto &products = controller_->products();
    const auto &variants = controller_->variants();
    const bool sameProducts = products.size() == syncedProducts_.size() &&
                              (products.isEmpty() || products.constData() == syncedProducts_.constData());
    const bool sameVariants = variants.size() == syncedVariants_.size() &&
                              (variants.isEmpty() || variants.constData() == syncedVariants_.constData());
    return !sameProducts || !sameVariants;
}

void BulkPricePage::onControllerChanged()
{
    if (!controller_)
        return;
    const CatalogLoadStatus status = controller_->status();
    const bool saving = controller_->isSaving();
    // A load that succeeded replaced the grid (also when it brought the same lists); a save's
    // outcome is known only to save(), which refills the drafts itself.
    const bool loadEnded = seenStatus_ == CatalogLoadStatus::loading && status == CatalogLoadStatus::loaded;
    // Stored after loadEnded has been worked out, which needs the previous status.
    seenStatus_ = status;
    // Other notifications, such as the start of a save, leave the drafts alone and just rebuild,
    // so typed text survives them.
    if (status == CatalogLoadStatus::loaded && !saving && (loadEnded || gridReplaced()))
        syncDrafts();
    rebuild();
}

// What the user typed wins over the formatted draft, so "12,5" or an invalid "abc" comes back
// unchanged when its row is scrolled away and back.
QString BulkPricePage::fieldText(const QString &key) const
{
    if (const auto typed = texts_.constFind(key); typed != texts_.cend())
        return typed.value();
    return priceText(drafts_.value(key, 0.0));
}

void BulkPricePage::rebuild()
{
    // No controller counts as loaded and gives an empty table. It also means that the error branch
    // below is reached with a controller, so it can read the message from it.
    const CatalogLoadStatus status = controller_ ? controller_->status() : CatalogLoadStatus::loaded;
    if (status == CatalogLoadStatus::initial || status == CatalogLoadStatus::loading) {
        stack_->setCurrentWidget(progressPane_);
        updateSaveButton();
        return;
    }
    if (status == CatalogLoadStatus::error) {
        const std::optional<QString> &message = controller_->errorMessage();
        errorView_->setText(message && !message->isEmpty() ? *message : serviceUnavailableText);
        errorView_->retryButton()->setEnabled(bool(controller_));
        stack_->setCurrentWidget(errorView_);
        updateSaveButton();
        return;
    }

    // The rows: sort values of the moment, the price column's lowest draft.
    gridRows_.clear();
    QList<DataTableRow> rows;
    if (controller_) {
        QHash<qint64, QList<BulkPriceVariant>> byCategory;
        for (const BulkPriceVariant &variant : controller_->variants())
            byCategory[variant.categoryId].append(variant);
        const QList<BulkPriceProduct> &products = controller_->products();
        rows.reserve(products.size());
        gridRows_.reserve(products.size());
        for (const BulkPriceProduct &product : products) {
            GridRow row{product.id, byCategory.value(product.categoryId)};
            // Infinity loses against any real price: drafts of 12.5 and 9 give 9. A product
            // without variants would keep it, so it is set to 0 below. Typing does not re-sort the
            // table at once; the new value counts at the next rebuild.
            double lowest = std::numeric_limits<double>::infinity();
            for (const BulkPriceVariant &variant : std::as_const(row.variants))
                lowest = std::min(lowest, drafts_.value(draftKey(product.id, variant.id), 0.0));
            if (row.variants.isEmpty())
                lowest = 0;
            DataTableRow tableRow;
            tableRow.id = product.id;
            // The price cell's own text stays empty because the fields lie on top of it; its sort
            // value is set separately in the next line.
            tableRow.values << product.title << product.categoryName << QString();
            tableRow.sortValues << product.title << product.categoryName << lowest;
            rows.append(tableRow);
            gridRows_.insert(product.id, row);
        }
    }
    QStringList titles;
    QStringList categories;
    maxVariantCount_ = 0;
    for (const DataTableRow &row : std::as_const(rows)) {
        titles << row.values.at(titleColumn).toString();
        categories << row.values.at(categoryColumn).toString();
        maxVariantCount_ = std::max(maxVariantCount_, int(gridRows_.value(row.id.toLongLong()).variants.size()));
    }
    textColumnsWidth_ = textColumnWidth(u"Ürün"_s, titles, QFont::Medium) +
                        textColumnWidth(u"Kategori"_s, categories, QFont::Normal);
    // Has to follow the variant count and the text widths and to precede setRows(), as the cap is
    // built from the former and read when the table measures its content.
    updatePriceWidthCap();
    QScrollBar *vertical = table_->view()->verticalScrollBar();
    // Remembered so that a rebuild, for instance at the start of a save, does not make the list
    // jump. It is put back after the row heights, on which the scroll range depends.
    const int scrolled = vertical->value();
    stack_->setCurrentWidget(contentPane_);
    table_->setRows(rows);
    applyRowHeights();
    vertical->setValue(scrolled);
    layoutLiveRows();
    updateSaveButton();
}

// Counts how many fields fit side by side and rounds the number of lines up. With three per line,
// seven variants need (7 + 2) / 3 = 3 lines. fieldRect() repeats this arithmetic and must agree
// with it, or fields would fall outside their row.
int BulkPricePage::rowHeight(int variantCount, int cellWidth) const
{
    if (variantCount <= 0)
        return minimumRowHeight;
    const int inner = std::max(1, cellWidth - 2 * cellPadding);
    // One gap is added to the width because the last field on a line has none after it; otherwise
    // a line that fits exactly would lose a field. At least one field per line is assumed, which
    // also avoids a division by zero below.
    const int perLine = std::max(1, (inner + fieldGap) / (BulkPriceField::fieldWidth + fieldGap));
    const int lines = (variantCount + perLine - 1) / perLine;
    const int content = lines * BulkPriceField::fieldHeight + (lines - 1) * fieldGap;
    // Taller than 108 only when more than two lines of fields must show.
    return std::max(minimumRowHeight, content + 2 * rowPadding);
}

QRect BulkPricePage::fieldRect(int index, int count, const QSize &cell) const
{
    const int inner = std::max(1, cell.width() - 2 * cellPadding);
    const int perLine = std::max(1, (inner + fieldGap) / (BulkPriceField::fieldWidth + fieldGap));
    const int lines = (count + perLine - 1) / perLine;
    const int content = lines * BulkPriceField::fieldHeight + (lines - 1) * fieldGap;
    const int line = index / perLine;
    const int inLine = std::min(perLine, count - line * perLine);
    const int position = index % perLine;
    // Each line stands at the right edge of the cell.
    const int lineWidth = inLine * BulkPriceField::fieldWidth + (inLine - 1) * fieldGap;
    const int left = cell.width() - cellPadding - lineWidth + position * (BulkPriceField::fieldWidth + fieldGap);
    const int top = (cell.height() - 1 - content) / 2 + line * (BulkPriceField::fieldHeight + fieldGap);
    // In a column narrower than a field the computed left edge would lie inside the padding or be
    // negative; the field then starts at the left padding and is cut off on the right.
    return {std::max(cellPadding, left), std::max(0, top), BulkPriceField::fieldWidth, BulkPriceField::fieldHeight};
}

void BulkPricePage::applyRowHeights()
{
    const QList<DataTableRow> &rows = table_->rows();
    if (rows.isEmpty())
        return;
    const int width = table_->header()->sectionSize(pricesColumn);
    // Most rows share one height: it becomes the default and only the others are resized.
    QHash<int, int> heightOfCount;
    QList<int> heights;
    heights.reserve(rows.size());
    QHash<int, int> frequency;
    for (const DataTableRow &row : rows) {
        const int count = int(gridRows_.value(row.id.toLongLong()).variants.size());
        // At one column width the height depends on the variant count alone, so it is computed
        // once per count.
        auto known = heightOfCount.constFind(count);
        if (known == heightOfCount.cend())
            known = heightOfCount.insert(count, rowHeight(count, width));
        heights << known.value();
        ++frequency[known.value()];
    }
    int common = heights.first();
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it) {
        // Strictly greater, so in a tie the height already chosen, at first that of the first row,
        // stays.
        if (it.value() > frequency.value(common))
            common = it.key();
    }
    QHeaderView *vertical = table_->view()->verticalHeader();
    // The default is set before the loop, which then compares each row with the size this left it
    // and resizes just the exceptions.
    if (vertical->defaultSectionSize() != common)
        table_->setRowHeight(common);
    for (int row = 0; row < heights.size(); ++row) {
        if (vertical->sectionSize(row) != heights.at(row))
            vertical->resizeSection(row, heights.at(row));
    }
}

// Reuses a released row with its fields where possible. The caller has to put the result into
// live_, since nothing else keeps track of it.
BulkPricePage::LiveRow *BulkPricePage::takeRow()
{
    if (!pool_.isEmpty())
        return pool_.takeLast();
    auto *live = new LiveRow;
    live->cell = new QWidget(table_->view()->viewport());
    live->cell->setObjectName(u"bulkPriceCell"_s);
    return live;
}

void BulkPricePage::releaseRow(LiveRow *live)
{
    live->cell->hide();
    // With no product and no field names the row counts as unbound: the next bindRow() fills every
    // field anew, and priceField() cannot find it by an old key.
    live->productId = -1;
    for (BulkPriceField *field : std::as_const(live->fields))
        field->setObjectName(QString());
    pool_.append(live);
}

// Makes a live row show a product: adds fields if the row has too few, hides surplus ones and
// refreshes the rest. Fields are not removed, so a reused row may hold more than its product
// needs.
void BulkPricePage::bindRow(LiveRow &live, const GridRow &row, bool force)
{
    const bool sameProduct = live.productId == row.productId;
    live.productId = row.productId;
    const bool saving = controller_ && controller_->isSaving();
    while (live.fields.size() < row.variants.size()) {
        auto *field = new BulkPriceField(live.cell);
        field->setColors(palette_.mutedText(), palette_.mutedText());
        field->tabHandler = [this](BulkPriceField *from, bool next) { return moveFocus(from, next); };
        connect(field, &QLineEdit::textChanged, this,
                [this, field](const QString &text) { onFieldEdited(field, text); });
        live.fields.append(field);
    }
    for (int i = 0; i < live.fields.size(); ++i) {
        BulkPriceField *field = live.fields.at(i);
        if (i >= row.variants.size()) {
            field->hide();
            continue;
        }
        const BulkPriceVariant &variant = row.variants.at(i);
        const QString key = draftKey(row.productId, variant.id);
        // A field that already shows this key is left alone, which keeps the cursor and selection
        // of the one being typed in while the page scrolls or rebuilds.
        if (force || !sameProduct || field->objectName() != key) {
            field->setObjectName(key);
            field->setLabel(variant.title);
            const QString text = fieldText(key);
            if (field->text() != text) {
                // Without the blocker, setText() would reach onFieldEdited() and store the
                // displayed text as if typed: a price of 12.346 would turn into 12.35 just by
                // being scrolled into view.
                const QSignalBlocker blocker(field);
                field->setText(text);
                field->setCursorPosition(0);
            }
        }
        field->setMarked(marked_.contains(key));
        field->setReadOnly(saving);
        field->show();
    }
}

// Brings the live rows in line with the viewport: finds the rows that need fields, releases the
// others, then binds and places the wanted ones. Repeated calls are harmless, so every scroll,
// resize and rebuild simply calls it.
void BulkPricePage::layoutLiveRows()
{
    QTableView *view = table_->view();
    const bool shown = stack_->currentWidget() == contentPane_;
    const QList<DataTableRow> &rows = table_->rows();
    // Clearing the flag at once loses nothing: rows bound in this pass are forced, and released
    // rows are filled completely when they are next bound.
    const bool force = fieldsRebindNeeded_;
    fieldsRebindNeeded_ = false;

    // The rows that meet the viewport, and the one holding the focus.
    QHash<qint64, int> wanted; // product id -> shown row
    const int height = view->viewport()->height();
    if (shown && !rows.isEmpty() && height > 0) {
        // A viewport not laid out yet has no rows in view.
        const int first = std::max(0, view->rowAt(0));
        for (int row = first; row < rows.size() && view->rowViewportPosition(row) < height; ++row)
            wanted.insert(rows.at(row).id.toLongLong(), row);
        // A focused row scrolled out of view stays live, because hiding its field would take the
        // focus and interrupt typing. The window's focus widget is asked for, which is still known
        // while another window is active.
        if (auto *focused = qobject_cast<BulkPriceField *>(window()->focusWidget())) {
            for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
                if (it.value()->fields.contains(focused) && !wanted.contains(it.key())) {
                    for (int row = 0; row < rows.size(); ++row) {
                        if (rows.at(row).id.toLongLong() == it.key())
                            wanted.insert(it.key(), row);
                    }
                }
            }
        }
    }
    // Rows are released before new ones are taken, so scrolling passes the same widgets along
    // instead of creating more.
    for (auto it = live_.begin(); it != live_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        releaseRow(it.value());
        it = live_.erase(it);
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const GridRow row = gridRows_.value(it.key());
        LiveRow *live = live_.value(it.key());
        if (!live && row.variants.isEmpty())
            continue; // nothing to edit in this row
        if (!live) {
            live = takeRow();
            live_.insert(it.key(), live);
        }
        bindRow(*live, row, force);
        const QModelIndex index = view->model()->index(it.value(), pricesColumn);
        // In viewport coordinates; for a row kept just for its focus this lies outside the
        // viewport, so the cell is clipped away.
        const QRect cell = view->visualRect(index);
        live->cell->setGeometry(cell);
        for (int i = 0; i < row.variants.size(); ++i)
            live->fields.at(i)->setGeometry(fieldRect(i, int(row.variants.size()), cell.size()));
        live->cell->show();
    }
}

// Finds a field among the live rows and returns null if its row has none at present. The
// visibility test skips surplus fields, which may still carry the name of an earlier variant; it
// also means that nothing is found while the page itself is hidden.
BulkPriceField *BulkPricePage::priceField(const QString &key) const
{
    for (const LiveRow *live : live_) {
        for (BulkPriceField *field : live->fields) {
            if (field->isVisible() && field->objectName() == key)
                return field;
        }
    }
    return nullptr;
}

// Scrolls the product's row into view so that its fields exist, then returns the field for the
// key, or null if the product is not in the table.
BulkPriceField *BulkPricePage::revealPriceField(const QString &key)
{
    const qint64 productId = key.section(u':', 0, 0).toLongLong();
    const QList<DataTableRow> &rows = table_->rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id.toLongLong() != productId)
            continue;
        QTableView *view = table_->view();
        // Only as far sideways as the field itself needs.
        QScrollBar *horizontal = view->horizontalScrollBar();
        // scrollTo() may also move sideways to show the wide price cell, so that is undone here
        // and replaced below by the smallest shift that shows the field.
        const int sideways = horizontal->value();
        view->scrollTo(view->model()->index(row, pricesColumn), QAbstractItemView::EnsureVisible);
        horizontal->setValue(sideways);
        // Called directly, because a row that was already in view moves no scroll bar and sends no
        // signal.
        layoutLiveRows();
        BulkPriceField *field = priceField(key);
        if (field) {
            // With a right edge at 940 in a viewport 900 wide, the bar moves by 940 - 900 + 1 + 16
            // = 57, which leaves 16 pixels beside the field. A left edge at -30 moves it back by
            // 46.
            const QRect placed(field->mapTo(view->viewport(), QPoint(0, 0)), field->size());
            const int width = view->viewport()->width();
            if (placed.right() >= width)
                horizontal->setValue(horizontal->value() + placed.right() - width + 1 + cellPadding);
            else if (placed.left() < 0)
                horizontal->setValue(horizontal->value() + placed.left() - cellPadding);
        }
        return field;
    }
    return nullptr;
}

// Visibility is asked relative to the cell, so surplus fields are left out but the count also
// holds while the page is not shown.
int BulkPricePage::liveFieldCount() const
{
    int count = 0;
    for (const LiveRow *live : live_) {
        for (const BulkPriceField *field : live->fields)
            count += field->isVisibleTo(live->cell) ? 1 : 0;
    }
    return count;
}

// Keeps the raw text and, if it parses, the price. "12,5" stores 12.5; going on to "12,5x" marks
// the field and leaves the draft at 12.5, while save() refuses to run until the mark is gone.
void BulkPricePage::onFieldEdited(BulkPriceField *field, const QString &text)
{
    const QString key = field->objectName();
    // An unnamed field is not bound to any pair, so its text has nowhere to go.
    if (key.isEmpty())
        return;
    texts_.insert(key, text);
    if (const std::optional<double> price = parseBulkPrice(text)) {
        drafts_.insert(key, *price);
        marked_.remove(key);
    } else {
        marked_.insert(key); // the draft keeps its last price
    }
    field->setMarked(marked_.contains(key));
}

// Walks the pairs in table order, not the widget order, because reused widgets are created in no
// useful sequence. For variants 7 and 9, Tab goes from 7 to 9 and then to the first field of the
// next row that has any; Shift+Tab mirrors this. Returning true means that the focus was moved
// here.
bool BulkPricePage::moveFocus(BulkPriceField *from, bool next)
{
    const QString key = from->objectName();
    const qint64 productId = key.section(u':', 0, 0).toLongLong();
    const qint64 variantId = key.section(u':', 1, 1).toLongLong();
    const QList<DataTableRow> &rows = table_->rows();
    int row = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id.toLongLong() == productId) {
            row = i;
            break;
        }
    }
    if (row < 0)
        return false;
    const QList<BulkPriceVariant> variants = gridRows_.value(productId).variants;
    int position = -1;
    for (int i = 0; i < variants.size(); ++i) {
        if (variants.at(i).id == variantId)
            position = i;
    }
    // The next pair in the shown order, across rows without variants.
    QString target;
    if (next && position + 1 < variants.size()) {
        target = draftKey(productId, variants.at(position + 1).id);
    } else if (!next && position > 0) {
        target = draftKey(productId, variants.at(position - 1).id);
    } else {
        for (int i = next ? row + 1 : row - 1; i >= 0 && i < rows.size(); i += next ? 1 : -1) {
            const qint64 id = rows.at(i).id.toLongLong();
            const QList<BulkPriceVariant> &others = gridRows_.value(id).variants;
            if (!others.isEmpty()) {
                target = draftKey(id, next ? others.first().id : others.last().id);
                break;
            }
        }
    }
    // No target means the end of the table: Tab goes on to the save button, Shift+Tab to the back
    // button. If that button is disabled, Qt's own focus order takes over.
    if (target.isEmpty()) {
        QPushButton *beyond = next ? saveButton_ : backButton_;
        if (beyond->isEnabled()) {
            beyond->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    // The target may have no widget until its row is scrolled in, so it is revealed before it gets
    // the focus. The field being left stays live meanwhile because it still holds the focus.
    if (BulkPriceField *field = revealPriceField(target)) {
        field->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        layoutLiveRows(); // the row left behind goes once it is out of view
        return true;
    }
    return false;
}

void BulkPricePage::updateSaveButton()
{
    const bool saving = controller_ && controller_->isSaving();
    const bool hasRows = controller_ && !controller_->products().isEmpty();
    BusyControl::setEnabled(saveButton_, !saving && hasRows);
    if (saving) {
        saveButton_->setIcon(QIcon());
        const QFontMetrics metrics(saveButton_->font());
        const int textWidth = metrics.horizontalAdvance(saveButton_->text());
        // The spinner, 18 wide, goes 8 pixels left of the centred text in place of the icon. At a
        // width of 165 with a text of 100 this gives 32 - 26 = 6, which the next line raises to 8.
        const int left = (saveButton_->width() - textWidth) / 2 - 18 - 8;
        saveSpinner_->move(std::max(8, left), (saveButton_->height() - 18) / 2);
        saveSpinner_->show();
        saveSpinner_->raise();
    } else {
        saveSpinner_->hide();
        saveButton_->setIcon(IconFont::materialIcon(saveSymbol, QColor(Qt::white)));
    }
    // Covers the fields live at this moment; those bound later get the same state in bindRow().
    for (LiveRow *live : std::as_const(live_)) {
        for (BulkPriceField *field : std::as_const(live->fields))
            field->setReadOnly(saving);
    }
}

void BulkPricePage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    applyPalette();
}

// Also run once by the constructor. In the style sheet the focused invalid field has a border one
// pixel thicker and padding one pixel smaller on each side, so its text does not shift.
void BulkPricePage::applyPalette()
{
    setCatalogHeaderButtonPalette(backButton_, palette_);
    setCatalogHeaderButtonPalette(saveButton_, palette_);
    card_->setStyleSheet(panelCardStyleSheet(card_->objectName(), palette_, 12));
    spinner_->setColor(palette_.text());
    errorView_->setPanelPalette(palette_);
    if (auto *text = errorView_->findChild<QLabel *>(u"errorRetryText"_s))
        setLabelStyle(*text, panelFont(14, QFont::Normal), QColor::fromRgba(catalogRed));
    table_->setPanelPalette(palette_);

    QColor selection = palette_.accent();
    selection.setAlphaF(0.25);
    QColor readOnlyText = palette_.mutedText();
    // One sheet for every price field of the page; it wins over the application's line edits.
    setStyleSheet(
        u"velnora--BulkPriceField { background: %1; color: %2; border: 1px solid %3; border-radius: 7px;"
        u" padding: 14px 30px 2px 10px; font-size: 13px; selection-background-color: %4; selection-color: %2; }"
        u"velnora--BulkPriceField:focus { border: 1px solid %5; padding: 14px 30px 2px 10px; }"
        u"velnora--BulkPriceField:read-only { color: %6; }"
        u"velnora--BulkPriceField[invalid=\"true\"] { border: 1px solid %7; }"
        u"velnora--BulkPriceField[invalid=\"true\"]:focus { border: 2px solid %7; padding: 13px 29px 1px 9px; }"_s.arg(
            cssColor(palette_.surface()), cssColor(palette_.text()), cssColor(palette_.border()),
            cssColor(selection), cssColor(palette_.accent()), cssColor(readOnlyText),
            cssColor(QColor::fromRgba(catalogRed))));
    for (LiveRow *live : std::as_const(live_)) {
        for (BulkPriceField *field : std::as_const(live->fields))
            field->setColors(palette_.mutedText(), palette_.mutedText());
    }
    // Pooled fields need the new colours too, as bindRow() sets colours just when it creates a
    // field.
    for (LiveRow *live : std::as_const(pool_)) {
        for (BulkPriceField *field : std::as_const(live->fields))
            field->setColors(palette_.mutedText(), palette_.mutedText());
    }
    updateSaveButton();
}

void BulkPricePage::showMessage(const QString &text)
{
    // This page's messages replace the one shown.
    SnackBar::showMessage(this, text, SnackBarMode::hideShown);
}

int BulkPricePage::priceContentWidth(const DataTableRow &row) const
{
    // All of the row's fields on one line, unless that would widen the table beyond the view.
    return std::min(lineWidth(int(gridRows_.value(row.id.toLongLong()).variants.size())), priceWidthCap_);
}

bool BulkPricePage::updatePriceWidthCap()
{
    // The fields flow onto a second line rather than widen the table beyond the view, but a row
    // never needs more than two lines.
    const int table = std::max(minimumTableWidth, table_->view()->viewport()->width());
    // The first term is the width of half the fields, rounded up: with at most five variants a
    // line must hold three, so two lines suffice. The second is what the text columns leave, for
    // example 1200 - 500 - 32 = 668. If the first is larger, the table grows wider than the view.
    const int cap = std::max(lineWidth((maxVariantCount_ + 1) / 2), table - textColumnsWidth_ - 2 * cellPadding);
    if (cap == priceWidthCap_)
        return false;
    priceWidthCap_ = cap;
    return true;
}

bool BulkPricePage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on, not consumed, so the table still handles the resize. If that changes
    // the price column's width, the sectionResized connection lays the fields out once more.
    if (watched == table_->view()->viewport() && event->type() == QEvent::Resize) {
        // Before the table lays its columns out for the new width.
        if (updatePriceWidthCap())
            table_->setContentWidth(pricesColumn, [this](const DataTableRow &row) { return priceContentWidth(row); });
        layoutLiveRows();
    }
    return PanelPage::eventFilter(watched, event);
}

// Checks, collects and sends the whole grid, then reports the outcome. It is a coroutine, so the
// page, its controller or both may be gone when it resumes; the two guarded pointers are there for
// that.
QCoro::Task<void> BulkPricePage::save()
{
    QPointer<BulkPricePage> self(this);
    QPointer<BulkPricesController> controller = controller_;
    if (!controller || controller->isSaving())
        co_return;
    // One invalid field stops the entire save, even if it is scrolled out of view, because its
    // draft still holds the previous price and that would be sent unnoticed.
    if (!marked_.isEmpty()) {
        showMessage(invalidPricesText);
        co_return;
    }
    // Every pair in the controller's order, changed or not.
    QList<BulkPriceEntry> entries;
    // Three products with two variants each give six entries. Untouched pairs go out with their
    // loaded price, or 0 if they had none.
    for (const BulkPriceProduct &product : controller->products()) {
        for (const BulkPriceVariant &variant : variantsFor(product)) {
            entries.append(
                BulkPriceEntry{product.id, variant.id, drafts_.value(draftKey(product.id, variant.id), 0.0)});
        }
    }
    if (entries.isEmpty()) {
        showMessage(nothingToSaveText);
        co_return;
    }
    const bool saved = co_await controller->save(entries);
    // Must come before any use of a member: the page may have been destroyed during the wait.
    if (!self)
        co_return;
    if (saved) {
        // The server's grid is in place: every field shows its draft again.
        if (controller == controller_) {
            syncDrafts();
            rebuild();
        }
        showMessage(savedText);
        co_return;
    }
    // After a failure the drafts and typed texts are not reset here, so the user can try again.
    // The controller may have been deleted meanwhile; the general text then stands in for its
    // message.
    std::optional<QString> message = controller ? controller->errorMessage() : std::nullopt;
    showMessage(message && !message->isEmpty() ? *message : saveFailedText);
}

} // namespace velnora
