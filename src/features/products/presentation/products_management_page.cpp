/*
 * Shows the products as a searchable table and lets the user switch, edit, delete and reorder
 * them. The rows are copies, taken from the products controller when it reports a change or from
 * built-in samples when there is none, and refresh turns them into table rows and rebuilds the key
 * index that lookups rely on. Any code that changes the row list must therefore call refresh
 * before keys are looked up again. Pictures are loaded on first paint and cached by address. The
 * changes are coroutines that copy the row they need and check after each wait that the page still
 * exists.
 */
#include "features/products/presentation/products_management_page.h"

#include "core/async/fire_and_forget.h"
#include "core/network/network_image_loader.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/data_table.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/click_once.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/panel_switch.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_helpers.h"
#include "features/products/presentation/catalog_list_widgets.h"
#include "features/products/presentation/catalog_table_page.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/image_file_picker.h"
#include "features/products/presentation/product_image_view.h"
#include "features/products/presentation/products_controller.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoroTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t imageButtonSymbol = 0xe3f4; // Material "image"
constexpr int editorWidth = 650;
constexpr int tableMinimumWidth = 1160;
constexpr int rowHeight = 78;
constexpr int cellPadding = 16; // the table's own cell padding
// The ClickOnce key a shown switch is connected under (that of the product it is bound to).
constexpr char switchRunKeyProperty[] = "productSwitchRunKey";

// The order is shared by the column list in the constructor and by both value lists in refresh; a
// column added or moved here has to be added or moved in all three.
enum Column { rankColumn, imageColumn, titleColumn, categoryColumn, priceColumn, statusColumn, actionsColumn };

// Made on first use and shared by the pages that were given no picker of their own. Being static,
// it outlives the editors whose buttons keep a plain pointer to it.
FileDialogImageFilePicker &fileDialogPicker()
{
    static FileDialogImageFilePicker picker;
    return picker;
}

// Takes its arguments by value, so they live in the coroutine frame while the load is pending. A
// NetworkImageException is logged and ends as a null image, so done still runs and the cache entry
// can leave its loading state.
QCoro::Task<void> loadCellImage(NetworkImageLoader *loader, QUrl url, QSize size, std::function<void(QImage)> done)
{
    QImage image;
    try {
        image = co_await loader->load(std::move(url), size);
    } catch (const NetworkImageException &error) {
        qInfo("product image not shown: %s", error.what());
    }
    done(std::move(image));
}

// What an open editor holds besides its widgets.
struct EditorState {
    std::optional<qint64> categoryId;
    // Starts with the product's own group ids, including those no longer offered as a chip.
    QSet<qint64> selected;
    QList<qint64> picks; // groups chosen in this editor, in the order of choosing
    // Empty until a file has been read, which on saving means that no new image is sent.
    std::optional<QByteArray> imageBytes;
    // Goes up by one with each picked file, so that a finished read can tell whether it is still
    // the latest.
    int readGeneration = 0;
};

QCoro::Task<void> readPickedImage(QPointer<QWidget> page, QPointer<ModalOverlay> overlay,
                                  QPointer<QPushButton> button, std::shared_ptr<EditorState> state, QString path)
{
    // Two reads can overlap. If the first file gets 1 and the second 2, the first finds 2 on its
    // return and is dropped, whichever of them finishes first.
    const int generation = ++state->readGeneration;
    const ProductImageFile file = co_await readProductImageFile(path);
    // A closed editor, or a later pick, takes nothing.
    if (!page || !overlay || overlay->isAnswered() || !button || generation != state->readGeneration)
        co_return;
    // Only a successful read touches the state, so after a file that is too large or unreadable
    // the previously chosen image and its name on the button remain.
    switch (file.outcome) {
    case ProductImageFile::Outcome::tooLarge:
        SnackBar::showMessage(page, u"Görsel en fazla 4 MB olabilir."_s, SnackBarMode::afterShown,
                              ProductsManagementPage::longMessageDuration);
        break;
    case ProductImageFile::Outcome::unreadable:
        SnackBar::showMessage(page, u"Görsel okunamadı."_s, SnackBarMode::afterShown);
        break;
    case ProductImageFile::Outcome::read:
        state->imageBytes = file.bytes;
        button->setText(QFileInfo(path).fileName());
        break;
    }
}

// One built-in row for a page without a products controller.
struct Sample {
    const char16_t *title;
    int category; // index into the sample categories
    double price;
    bool isActive;
    const char16_t *description;
};

} // namespace

// Each of the three pointers may be null. Without a products controller the page works on its
// samples and keeps changes in memory, without a categories controller it offers sample
// categories, and without a loader remote images count as failed.
ProductsManagementPage::ProductsManagementPage(const PanelPalette &palette, CategoriesController *categoriesController,
                                               ProductsController *productsController, NetworkImageLoader *imageLoader,
                                               QWidget *parent)
    : CatalogTablePage(palette, parent), categoriesController_(categoriesController),
      productsController_(productsController), imageLoader_(imageLoader)
{
    setObjectName(u"productsManagementPage"_s);

    QList<DataTableColumn> columns{
        {u"Sıra"_s, u"rank"_s, 100, 1, Qt::AlignRight},
        {u"Görsel"_s, u"image"_s, 125},
        {u"Başlık"_s, u"title"_s, 0, 3},
        {u"Kategori"_s, u"category"_s, 0, 2},
        {u"Fiyatlar"_s, u"price"_s, 160, 1, Qt::AlignRight},
        {u"Durum"_s, u"status"_s, 150},
        {u"İşlemler"_s, u"actions"_s, 170, 1, Qt::AlignRight},
    };
    columns[titleColumn].fitContent = true;
    columns[categoryColumn].fitContent = true;
    buildFrame({.orderButtonName = u"productOrderingButton"_s,
                .createButtonName = u"addProductButton"_s,
                .createText = u"Ürün Ekle"_s,
                .wrapHeader = true,
                .cardName = u"productsCard"_s,
                .searchName = u"productManagementSearchField"_s,
                .tableName = u"productsManagementTable"_s,
                .footerName = u"productsFooter"_s,
                .columns = columns,
                .minimumTableWidth = tableMinimumWidth});
    table_->setTableName(u"Ürünler"_s);
    table_->setRowHeight(rowHeight);
    table_->setPinnedColumns(1); // the edit and delete actions
    // The row is found by its key and not by its position, because the table sorts and filters
    // independently of the order in rows_.
    table_->setCellPainter(imageColumn, [this](QPainter &painter, const DataTableCell &cell) {
        if (const Row *row = rowByKey(cell.row.id.toLongLong()))
            paintImageCell(painter, *row, cell.rect);
    });
    // The switch and the actions are widgets (made only for the rows near the view), so that the
    // keyboard reaches them as it does every table's row controls.
    // The table reuses them for the rows that come into view (after a search, a sort, a scroll), bound
    // to their new row.
    const auto bindSwitch = [this](PanelSwitch *shown, const DataTableRow &row) {
        const qint64 key = row.id.toLongLong();
        // The switch shows the saved state: a change that is not saved puts it back.
        shown->setChecked(row.sortValue(statusColumn).toBool());
        const QString runKey = u"productShownSwitch-"_s + QString::number(key);
        if (shown->property(switchRunKeyProperty).toString() == runKey)
            return;
        // The click handler holds the key it was made for. A reused switch must lose the old
        // handler first, or one click would change both the earlier product and the one now shown.
        QObject::disconnect(shown, &QAbstractButton::clicked, this, nullptr);
        shown->setProperty(switchRunKeyProperty, runKey);
        // The run key contains the product key, for example productShownSwitch-42, so a run
        // belongs to the product and not to the widget, which may show another product by the time
        // the save ends.
        ClickOnce::connect(
            shown, this, [this, key] { return toggleStatus(key); }, "product status", ClickOnce::Start::afterClick,
            runKey);
    };
    table_->setCellWidgetFactory(statusColumn,
                                 [bindSwitch](const DataTableRow &row, const PanelPalette &p, QWidget *parent) {
                                     auto *shown = new PanelSwitch(p, parent);
                                     shown->setObjectName(u"productShownSwitch"_s);
                                     shown->setAccessibleName(u"Durum"_s);
                                     bindSwitch(shown, row);
                                     return shown;
                                 });
    // The result tells the table whether the widget could be bound; anything other than a
    // PanelSwitch is refused untouched.
    table_->setCellWidgetBinder(statusColumn, [bindSwitch](QWidget *widget, const DataTableRow &row) {
        auto *shown = dynamic_cast<PanelSwitch *>(widget);
        if (shown)
            bindSwitch(shown, row);
        return shown != nullptr;
    });
    // Both actions capture only the page and receive the row key when pressed. The coroutines look
    // the row up at that moment, so they work on its current values.
    table_->setCellWidgetFactory(actionsColumn, [this](const DataTableRow &row, const PanelPalette &p, QWidget *parent) {
        return catalogRowActions(
            p, this, row.id.toLongLong(), [this](qint64 key) { fireAndForget(showEditor(key), "product editor"); },
            [this](qint64 key) { fireAndForget(removeRow(key), "product delete"); }, parent);
    });
    reuseCatalogRowActions(table_, actionsColumn);
    // Image cells are painted and have no widget to receive events, so clicks, the hand cursor and
    // tooltips are worked out from the viewport's own events.
    table_->view()->viewport()->installEventFilter(this);

    // Typing only filters the rows already held; it asks nothing of the controller.
    connect(search_, &QLineEdit::textChanged, this, &ProductsManagementPage::refresh);
    connect(error_, &CatalogErrorLine::retryRequested, this, [this] {
        if (productsController_)
            fireAndForget(productsController_->load(true), "products retry");
    });
    connect(orderButton_, &QPushButton::clicked, this, [this] { fireAndForget(showOrdering(), "product ordering"); });
    connect(createButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(showEditor(std::nullopt), "product editor"); });

    // The two sample lists are filled independently, because either controller can be missing
    // while the other is present.
    if (!categoriesController_) {
        sampleCategories_ = {{1, u"ÇORBALAR"_s}, {2, u"KEBAPLAR"_s}, {3, u"PİDELER"_s}, {4, u"İÇECEKLER"_s},
                             {5, u"TATLILAR"_s}};
    }
    if (!productsController_)
        sampleOptionGroups_ = {{1, u"Acı Seviyesi"_s}, {2, u"Soslar"_s}, {3, u"Ekstralar"_s}};

    // Only the products controller is followed; the categories are read when the editor opens.
    if (productsController_) {
        // The first sync is called by hand, since a controller that has already loaded may not
        // signal again after this connection.
        connect(productsController_, &ChangeNotifier::changed, this, &ProductsManagementPage::syncRows);
        syncRows();
    } else {
        // Samples name their category by position in this list, not by id: 1 selects the second
        // entry, whose id is 2. The ids match those of the sample categories the editor offers.
        static const QList<QPair<qint64, QString>> categories{{1, u"ÇORBALAR"_s}, {2, u"KEBAPLAR"_s},
                                                              {3, u"PİDELER"_s},  {4, u"İÇECEKLER"_s},
                                                              {5, u"TATLILAR"_s}};
        static const Sample samples[] = {
            {u"Mercimek Çorbası", 0, 85, true, u"Tereyağlı, limonla."},
            {u"Adana Kebap", 1, 320, true, u"Zırh kıymasıyla, közlenmiş domates ve biberle."},
            {u"Urfa Kebap", 1, 320, true, u""},
            {u"Kıymalı Pide", 2, 210, true, u""},
            {u"Lahmacun", 2, 90, false, u""},
            {u"Ayran", 3, 35, true, u""},
            {u"Künefe", 4, 150, true, u"Hatay usulü, fıstıklı."},
            {u"Sütlaç", 4, 95, true, u""},
        };
        int rank = 1;
        for (const Sample &sample : samples) {
            Row row;
            // Local rows are identified by a running key alone. Their id is not set, and the paths
            // that would need it run only with a controller.
            row.key = nextLocalKey_++;
            row.rank = rank++;
            row.title = QString::fromUtf16(sample.title);
            row.description = QString::fromUtf16(sample.description);
            row.categoryId = categories.at(sample.category).first;
            row.categoryName = categories.at(sample.category).second;
            row.price = sample.price;
            row.isActive = sample.isActive;
            // The two kebabs, at category position 1, start with the first two sample option
            // groups chosen.
            if (sample.category == 1)
                row.optionCategoryIds = {1, 2};
            rows_.append(row);
        }
        refresh();
    }
    applyPalette();
}

// QObject would cut the connection only in its own destructor, after this class's members are
// gone. Disconnecting here keeps a late change from reaching syncRows in between.
ProductsManagementPage::~ProductsManagementPage()
{
    if (productsController_)
        disconnect(productsController_, nullptr, this, nullptr);
}

// True when there is something to enlarge: a picture chosen locally, or an address that is more
// than blanks. It says nothing about whether the address can be loaded.
bool ProductsManagementPage::hasAddress(const Row &row)
{
    return !row.localImage.isNull() || (row.imageUrl && !row.imageUrl->trimmed().isEmpty());
}

// The pointer leads into rows_ and is good only until that list changes. Code that waits must copy
// the row first, as toggleStatus and removeRow do. The answer is right only while rowIndex_
// matches rows_, which refresh restores.
const ProductsManagementPage::Row *ProductsManagementPage::rowByKey(qint64 key) const
{
    const auto at = rowIndex_.constFind(key);
    return at == rowIndex_.cend() ? nullptr : &rows_.at(at.value());
}

QList<QPair<qint64, QString>> ProductsManagementPage::categoryChoices() const
{
    if (!categoriesController_)
        return sampleCategories_;
    QList<QPair<qint64, QString>> choices;
    for (const ProductCategory &category : categoriesController_->categories())
        choices.append({category.id, category.title}); // hidden ones too
    return choices;
}

QList<QPair<qint64, QString>> ProductsManagementPage::optionGroupChoices() const
{
    if (!productsController_)
        return sampleOptionGroups_;
    QList<QPair<qint64, QString>> choices;
    for (const ProductOptionGroup &group : productsController_->optionGroups())
        choices.append({group.id, group.title});
    return choices;
}

// Rebuilds all rows from the controller at each change signal. The server id doubles as the key,
// so a product keeps its key across reloads and pending clicks still find it.
void ProductsManagementPage::syncRows()
{
    if (!productsController_)
        return;
    const bool loading = productsController_->status() == CatalogLoadStatus::loading;
    // Only the step into loading clears failed entries, not every signal sent during a load.
    // Clearing is what allows a retry: paintImageCell requests an address only when the cache has
    // no entry for it. Loaded pictures stay and are not fetched again.
    if (loading && !wasLoading_) {
        // A reload asks failed images again.
        images_.removeIf([](const auto &entry) { return entry.value().state == ImageState::failed; });
    }
    wasLoading_ = loading;
    QList<Row> rows;
    rows.reserve(productsController_->products().size());
    for (const ProductItem &product : productsController_->products()) {
        Row row;
        row.key = product.id;
        row.id = product.id;
        row.rank = product.rank;
        row.title = product.title;
        row.description = product.description;
        row.categoryName = product.categoryName;
        row.categoryId = product.categoryId;
        row.imageUrl = product.imageUrl;
        row.price = product.price;
        row.isActive = product.isActive;
        row.optionCategoryIds = product.optionCategoryIds;
        rows.append(std::move(row));
    }
    rows_ = std::move(rows);
    refresh();
}

// An empty query returns every row; otherwise a match in either the title or the category name is
// enough. The order of rows_ is kept.
QList<ProductsManagementPage::Row> ProductsManagementPage::filteredRows() const
{
    const QString query = search_->query();
    if (query.isEmpty())
        return rows_;
    QList<Row> found;
    for (const Row &row : rows_) {
        if (matchesSearch(row.title, query) || matchesSearch(row.categoryName, query))
            found.append(row);
    }
    return found;
}

void ProductsManagementPage::refresh()
{
    // The index holds positions in rows_, not among the rows shown. A product at position 5 keeps
    // index 5 even when a search leaves it as the only visible row, so lookups do not depend on
    // the filter.
    rowIndex_.clear();
    rowIndex_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        rowIndex_.insert(rows_.at(i).key, i);

    const QList<Row> shown = filteredRows();
    QList<DataTableRow> tableRows;
    tableRows.reserve(shown.size());
    for (const Row &row : shown) {
        DataTableRow tableRow;
        tableRow.id = row.key;
        // One value per column in enum order. The image, status and action values stay empty,
        // because those cells are filled by the painter or by widgets.
        tableRow.values = {QString::number(row.rank), QVariant(), row.title, row.categoryName,
                           catalogMoneyText(row.price), QVariant(), QVariant()};
        // Sorting uses raw values, not the displayed text: as numbers 85 comes before 320, as text
        // it would come after. The image column sorts by title and the action column by rank. The
        // status value is also what bindSwitch reads to set the switch, so it must remain the
        // active flag.
        tableRow.sortValues = {row.rank, row.title, row.title, row.categoryName, row.price, row.isActive, row.rank};
        tableRows.append(std::move(tableRow));
    }
    // The table sorts by its column through sortedTableRows and keeps its scroll position.
    table_->setRows(std::move(tableRows));
    // Gives the footer both counts, the rows left by the search and all rows.
    footer_->setText(catalogFooterText(int(shown.size()), int(rows_.size())));

    // Only the error status shows the line with the retry; a failed change is reported by a
    // message in the method that made it. The rows stay in the table below the error.
    const bool failed = productsController_ && productsController_->status() == CatalogLoadStatus::error;
    if (failed)
        error_->setMessage(controllerError().value_or(u"Ürünler alınamadı."_s));
    error_->setVisible(failed);
}

// Callers add their own text with value_or, so a failure the controller does not explain still
// gets a message.
std::optional<QString> ProductsManagementPage::controllerError() const
{
    std::optional<QString> message;
    if (productsController_)
        message = productsController_->errorMessage();
    return nonEmptyText(message);
}

// --- image cells ----------------------------------------------------------------------------

void ProductsManagementPage::paintImageCell(QPainter &painter, const Row &row, const QRect &content)
{
    // QRect::center rounds down, and adding 1 makes up for it. With a content 78 high starting at
    // 0 and a tile of 48, the centre is 38 and the top 15, which leaves 15 pixels on either side.
    // The same formula is in imageTileRect and imageKeyAt; all three must agree, or clicks and
    // tooltips miss the drawn tile.
    const QRect tile(content.left(), content.center().y() - productImageTileSize / 2 + 1, productImageTileSize,
                     productImageTileSize);
    // A picture chosen in this session wins over the address and is drawn directly, without the
    // tile cache.
    if (!row.localImage.isNull()) {
        paintProductImageTile(painter, tile, row.localImage, palette_);
        return;
    }
    // Each tile is drawn once, then copied: its rounded clip and smooth scaling cost more than the
    // rest of its row at every paint.
    const auto drawn = [&](const QImage &image, qreal ratio) {
        // The pixmap has ratio times as many pixels per side, while its device pixel ratio lets
        // the painting below go on in logical units. At ratio 2 a tile of 48 gets 96 pixels per
        // side and stays sharp.
        QPixmap pixmap(tile.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, which would show in the corners outside the rounded
        // clip.
        pixmap.fill(Qt::transparent);
        QPainter onto(&pixmap);
        paintProductImageTile(onto, QRect(QPoint(0, 0), tile.size()), image, palette_);
        return pixmap;
    };
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (row.imageUrl && !row.imageUrl->trimmed().isEmpty()) {
        const QString &url = *row.imageUrl;
        auto entry = images_.find(url);
        // Painting is what starts a load, so pictures are fetched only for rows that have come
        // into view. The second find is needed because inserting into the hash invalidates the
        // iterator.
        if (entry == images_.end()) {
            imageRatio_ = table_->view()->viewport()->devicePixelRatioF();
            requestImage(url);
            entry = images_.find(url);
        }
        if (entry != images_.end() && entry->state == ImageState::loaded) {
            // The stored tile fits one pixel ratio. Moving the window to a screen with another
            // ratio redraws it from the kept image without a new request.
            if (entry->tileRatio != ratio) {
                entry->tile = drawn(entry->image, ratio);
                entry->tileRatio = ratio;
            }
            painter.drawPixmap(tile.topLeft(), entry->tile);
            return;
        }
    }
    // One shared placeholder serves rows without an address as well as pictures still loading or
    // failed. It is redrawn when the pixel ratio or the light or dark mode differs from the last
    // drawing.
    if (emptyTileRatio_ != ratio || emptyTileDark_ != palette_.isDark()) {
        emptyTile_ = drawn(QImage(), ratio);
        emptyTileRatio_ = ratio;
        emptyTileDark_ = palette_.isDark();
    }
    painter.drawPixmap(tile.topLeft(), emptyTile_);
}

// Always leaves an entry for the address. paintImageCell relies on this, since without one every
// repaint would ask again.
void ProductsManagementPage::requestImage(const QString &url)
{
    const QUrl address(url);
    // Without a loader, or with an address it cannot fetch, the entry is failed at once and the
    // row shows the placeholder.
    if (!imageLoader_ || !NetworkImageLoader::isFetchable(address)) {
        images_.insert(url, CachedImage{ImageState::failed, {}, {}, 0});
        return;
    }
    // Entered before the load starts, so further paints, and other rows with the same address,
    // share this one request.
    images_.insert(url, CachedImage{ImageState::loading, {}, {}, 0});
    // The tile crops the image to fill it, as an image widget in cover mode does.
    const QSize pixels = NetworkImageLoader::coverSize(QSize(productImageTileSize, productImageTileSize), imageRatio_);
    // The load may finish after the page is closed, so the callback holds a guarded pointer and
    // not this.
    QPointer<ProductsManagementPage> self(this);
    fireAndForget(loadCellImage(imageLoader_, address, pixels,
                                [self, url](QImage image) {
                                    if (!self)
                                        return;
                                    // The entry is looked up again because the hash may have
                                    // changed during the load. A result is taken only by an entry
                                    // still waiting for one; if it was dropped or already settled,
                                    // the image is discarded.
                                    auto entry = self->images_.find(url);
                                    if (entry == self->images_.end() || entry->state != ImageState::loading)
                                        return;
                                    entry->state = image.isNull() ? ImageState::failed : ImageState::loaded;
                                    entry->image = std::move(image);
                                    // Only a repaint is asked for; the scaled tile is made by the
                                    // next paintImageCell. The address may belong to several rows,
                                    // so the whole viewport is updated.
                                    self->table_->view()->viewport()->update();
                                }),
                  "product image");
}

// A row whose address has not been painted yet has no cache entry and reports none, the same as a
// row without an address.
ProductsManagementPage::ImageState ProductsManagementPage::imageState(const QVariant &rowId) const
{
    const Row *row = rowByKey(rowId.toLongLong());
    if (!row)
        return ImageState::none;
    if (!row->localImage.isNull())
        return ImageState::loaded;
    if (!row->imageUrl || row->imageUrl->trimmed().isEmpty())
        return ImageState::none;
    const auto entry = images_.constFind(*row->imageUrl);
    return entry == images_.cend() ? ImageState::none : entry->state;
}

// A null image is returned for an unknown row, for no address, and for a picture that is still
// loading or has failed.
QImage ProductsManagementPage::cellImage(const QVariant &rowId) const
{
    const Row *row = rowByKey(rowId.toLongLong());
    if (!row)
        return {};
    if (!row->localImage.isNull())
        return row->localImage;
    return row->imageUrl ? images_.value(*row->imageUrl).image : QImage();
}

// The position is searched in the table's own rows, since sorting and searching make it differ
// from the one in rows_. The padding comes off both sides and one pixel off the bottom: a cell 125
// wide gives a content 93 wide. A product hidden by the search gives an invalid rectangle.
QRect ProductsManagementPage::cellContentRect(qint64 key, int column) const
{
    const QList<DataTableRow> &shown = table_->rows();
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i).id.toLongLong() != key)
            continue;
        const QRect cell = table_->visualRect(table_->view()->model()->index(i, column));
        return cell.isValid() ? cell.adjusted(cellPadding, 0, -cellPadding, -1) : QRect();
    }
    return {};
}

QRect ProductsManagementPage::imageTileRect(const QVariant &rowId) const
{
    const QRect content = cellContentRect(rowId.toLongLong(), imageColumn);
    if (!content.isValid())
        return {};
    return {content.left(), content.center().y() - productImageTileSize / 2 + 1, productImageTileSize,
            productImageTileSize};
}

// Null also for a product in the list whose row is far from the view, because cell widgets are
// made only near it.
QAbstractButton *ProductsManagementPage::shownSwitch(const QVariant &rowId) const
{
    QWidget *cell = table_->cellWidget(rowId, statusColumn);
    return cell ? cell->findChild<QAbstractButton *>(u"productShownSwitch"_s) : nullptr;
}

// The two object names must match those given to the buttons built by catalogRowActions, or the
// lookup returns null.
QAbstractButton *ProductsManagementPage::actionButton(const QVariant &rowId, RowAction action) const
{
    QWidget *cell = table_->cellWidget(rowId, actionsColumn);
    return cell ? cell->findChild<QAbstractButton *>(action == RowAction::edit ? u"catalogEditButton"_s
                                                                                : u"catalogDeleteButton"_s)
                : nullptr;
}

// Takes a point in viewport coordinates and answers only when it lies on the tile itself. The rest
// of the image cell, including its padding, gives no key. The key is read from the model's user
// role, so it is right under any sort.
std::optional<qint64> ProductsManagementPage::imageKeyAt(const QPoint &point) const
{
    const QModelIndex index = table_->indexAt(point);
    if (!index.isValid() || index.column() != imageColumn)
        return std::nullopt;
    const QRect content = table_->visualRect(index).adjusted(cellPadding, 0, -cellPadding, -1);
    const QRect tile(content.left(), content.center().y() - productImageTileSize / 2 + 1, productImageTileSize,
                     productImageTileSize);
    if (!tile.contains(point))
        return std::nullopt;
    return index.data(Qt::UserRole).toLongLong();
}

// Acts on the table's viewport alone. Releases and moves are passed on after handling, so the
// table still sees them; only tooltip events are consumed.
bool ProductsManagementPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != table_->view()->viewport())
        return PanelPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (const std::optional<qint64> key = imageKeyAt(mouse->position().toPoint())) {
            const qint64 found = *key;
            // The call is queued so that the release is fully handled before the zoom opens. It
            // carries the key and not the row pointer, since the rows may be replaced before it
            // runs.
            if (const Row *row = rowByKey(found); row && hasAddress(*row))
                QMetaObject::invokeMethod(this, [this, found] { showProductImage(found); }, Qt::QueuedConnection);
        }
        break;
    }
    case QEvent::MouseMove: {
        const std::optional<qint64> tile = imageKeyAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // The hand cursor appears only over a tile that can be enlarged, the same condition the
        // click uses.
        const Row *row = tile ? rowByKey(*tile) : nullptr;
        if (row && hasAddress(*row))
            table_->view()->viewport()->setCursor(Qt::PointingHandCursor);
        else
            table_->view()->viewport()->unsetCursor();
        break;
    }
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<qint64> key = imageKeyAt(help->pos())) {
            const Row *row = rowByKey(*key);
            // Passing the tile's rectangle makes Qt hide the tip once the pointer leaves the tile.
            // Over any other part of the table a tip still showing is hidden.
            QToolTip::showText(help->globalPos(), row && hasAddress(*row) ? u"Görseli büyüt"_s : u"Görsel yok"_s,
                               table_->view()->viewport(), imageTileRect(*key));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    default:
        break;
    }
    return PanelPage::eventFilter(watched, event);
}

void ProductsManagementPage::showProductImage(qint64 key)
{
    // Checked again because this runs later than the click: the product may have been removed or
    // lost its picture meanwhile.
    const Row *row = rowByKey(key);
    if (!row || !hasAddress(*row))
        return;
    openProductImageZoom(this, palette_, row->title, imageLoader_, QUrl(row->imageUrl.value_or(QString())),
                         row->localImage);
}

// --- changes --------------------------------------------------------------------------------

QCoro::Task<void> ProductsManagementPage::toggleStatus(qint64 key)
{
    // Guards against the page being closed while the save is pending; no member may be used after
    // the wait until this has been checked.
    QPointer<ProductsManagementPage> self(this);
    const Row *found = rowByKey(key);
    if (!found)
        co_return;
    // A copy, because a successful save reloads the list and replaces rows_ while this coroutine
    // waits.
    const Row row = *found;
    bool saved = false;
    if (productsController_) {
        // A row without an id or a category cannot be sent. It leaves saved false and so ends in
        // the failure message below.
        if (row.id && row.categoryId) {
            // The row's exact values and no image: the stored image stays. The switch follows the reload.
            QPointer<ProductsController> controller = productsController_;
            saved = co_await controller->save(row.id, *row.categoryId, row.title, row.description, row.price,
                                              !row.isActive, row.optionCategoryIds);
        }
    } else {
        rows_[rowIndex_.value(key)].isActive = !row.isActive;
        refresh();
        saved = true;
    }
    // A successful save needs nothing more here, because the rows have already been refreshed.
    if (!self || saved)
        co_return;
    refresh(); // the switch shows the state kept
    showMessage(controllerError().value_or(u"Durum güncellenemedi."_s));
}

QCoro::Task<void> ProductsManagementPage::showEditor(std::optional<qint64> key)
{
    QPointer<ProductsManagementPage> self(this);
    const std::chrono::milliseconds closeDelay = editorCloseDelay_;
    // Empty for a new product. For an existing one it is a copy, so a reload while the editor is
    // open changes neither its fields nor the id that is saved.
    std::optional<Row> row;
    if (key) {
        const Row *found = rowByKey(*key);
        if (!found)
            co_return;
        row = *found;
    }
    const QList<QPair<qint64, QString>> categories = categoryChoices();
    // A product has to belong to a category, so with none to choose the editor does not open at
    // all.
    if (categories.isEmpty()) {
        showMessage(u"Ürün oluşturmak için önce bir kategori oluşturun."_s, longMessageDuration);
        co_return;
    }
    const QList<QPair<qint64, QString>> groups = optionGroupChoices();

    // Shared by the field handlers, the accept check and any image read still running, the last of
    // which can outlast the dialog.
    auto state = std::make_shared<EditorState>();
    auto *card = new CatalogDialogCard(palette_, u"productEditorDialog"_s, row ? u"Ürünü Düzenle"_s : u"Ürün Ekle"_s,
                                       editorWidth);

    // Category: the product's (none chosen when it is not listed), else the first.
    card->addLabel(u"Kategori Seçimi"_s);
    QComboBox *categoryBox = card->addComboBox(u"productCategoryField"_s);
    categoryBox->setPlaceholderText(u"Kategori seçin"_s);
    for (const auto &[id, title] : categories)
        categoryBox->addItem(title, id);
    state->categoryId = row ? row->categoryId : std::optional<qint64>(categories.first().first);
    // findData gives -1 for a category that is not listed, which leaves the box on its
    // placeholder. With categories 1 to 5 and a product in 9, nothing is selected, and accept
    // refuses until the user picks one.
    categoryBox->setCurrentIndex(state->categoryId ? categoryBox->findData(QVariant::fromValue(*state->categoryId))
                                                   : -1);
    // The activated signal comes only from the user's choice, so filling the box and setting its
    // index in code never overwrite the stored category.
    connect(categoryBox, &QComboBox::activated, categoryBox, [categoryBox, state](int index) {
        state->categoryId = categoryBox->itemData(index).toLongLong();
    });

    card->addLabel(u"Ürün Adı"_s);
    QLineEdit *nameField = card->addLineEdit(u"productNameField"_s, row ? row->title : QString(), u"Örn. Adana Kebap"_s);

    card->addLabel(u"Açıklama"_s);
    auto *descriptionField = new QPlainTextEdit(row ? row->description : QString());
    descriptionField->setObjectName(u"productDescriptionField"_s);
    descriptionField->setFont(panelFont(14, QFont::Normal));
    // Tab moves on to the next field instead of being typed into the description.
    descriptionField->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(descriptionField->font()).lineSpacing();
    // Room for three lines of the chosen font plus a fixed 22 pixels; a line spacing of 17 gives
    // 73.
    descriptionField->setFixedHeight(3 * lineHeight + 22);
    descriptionField->setStyleSheet(
        u"QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 4px 6px; }"
        u"QPlainTextEdit:focus { border: 1px solid %4; }"_s.arg(cssColor(palette_.surface()), cssColor(palette_.text()),
                                                              cssColor(palette_.border()), cssColor(palette_.accent())));
    card->addField(descriptionField);

    card->addLabel(u"Fiyat"_s);
    QLineEdit *priceField =
        card->addLineEdit(u"productPriceField"_s, catalogPriceText(row ? row->price : 0.0), u"0.00"_s);
    priceField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    card->addLabel(u"Görsel"_s);
    auto *imageButton = new QPushButton(u"Görsel Seç"_s);
    imageButton->setObjectName(u"productImageButton"_s);
    imageButton->setCursor(Qt::PointingHandCursor);
    imageButton->setAutoDefault(false);
    imageButton->setFixedHeight(44);
    imageButton->setIcon(IconFont::materialIcon(imageButtonSymbol, palette_.text()));
    imageButton->setIconSize(QSize(20, 20));
    // Dashed on the light card; on the dark one a dashed grey edge all but vanishes, so it is solid there.
    imageButton->setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1px %5 %3; border-radius: 7px;"
                               u" padding: 0 14px; font-size: 14px; text-align: left; }"
                               u"QPushButton:hover { background: %4; }"_s.arg(
                                   cssColor(palette_.surface()), cssColor(palette_.text()), cssColor(controlEdge(palette_)),
                                   cssColor(palette_.hover()), palette_.isDark() ? u"solid"_s : u"dashed"_s));
    card->addField(imageButton);

    card->addLabel(u"Durum"_s);
    QComboBox *statusBox = card->addStatusChoice(u"productStatusField"_s, row ? row->isActive : true);

    // Kept unchanged beside the live selection, because accept needs the stored order of the
    // groups.
    const QList<qint64> ownIds = row ? row->optionCategoryIds : QList<qint64>();
    for (qint64 id : ownIds)
        state->selected.insert(id);
    // Without groups to offer the section is left out, yet the product's own ids are still saved
    // by accept.
    if (!groups.isEmpty()) {
        card->addLabel(u"Seçenek Grupları"_s);
        auto *chips = new QWidget;
        chips->setObjectName(u"productOptionGroups"_s);
        auto *flow = new FlowLayout(8, 8, chips);
        const QString chipStyle = panelChipStyleSheet(palette_);
        for (const auto &[id, title] : groups) {
            auto *chip = new QPushButton(title, chips);
            chip->setObjectName(u"optionGroupChip-%1"_s.arg(id));
            chip->setCheckable(true);
            chip->setChecked(state->selected.contains(id));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setAutoDefault(false);
            chip->setFixedHeight(32);
            chip->setStyleSheet(chipStyle);
            const qint64 groupId = id;
            // Connected after setChecked, so the initial state does not count as a pick. A group
            // the product already had is never added to picks, which keeps it from being saved
            // twice. Switching a new group off and on again moves it to the end.
            connect(chip, &QPushButton::toggled, chip, [state, groupId, ownIds](bool on) {
                if (on) {
                    state->selected.insert(groupId);
                    if (!ownIds.contains(groupId) && !state->picks.contains(groupId))
                        state->picks.append(groupId);
                } else {
                    state->selected.remove(groupId);
                    state->picks.removeAll(groupId);
                }
            });
            flow->addWidget(chip);
        }
        card->addField(chips, 8);
    }

    card->addAction(u"closeProductEditorButton"_s, u"Kapat"_s, false);
    card->addAction(u"saveProductButton"_s, u"Kaydet"_s, true);

    // Editing keeps the rank; a new product gets the next one, worked out from the rows as they
    // are when the editor opens.
    const qint64 rank = row ? row->rank : nextCatalogRank(rows_);
    // Stays empty unless accept succeeds, which is how the code after the dialog tells a save from
    // a close.
    auto result = std::make_shared<std::optional<EditResult>>();
    // Reads the fields and fills the result only when all of them are valid. An empty title, a
    // price that cannot be parsed or an unlisted category returns false and leaves the result
    // empty.
    auto accept = [=]() -> bool {
        const QString title = nameField->text().trimmed();
        const std::optional<double> price = parseCatalogPrice(priceField->text());
        if (title.isEmpty() || !price)
            return false;
        const auto category = std::find_if(categories.cbegin(), categories.cend(), [&](const auto &choice) {
            return state->categoryId && choice.first == *state->categoryId;
        });
        if (category == categories.cend())
            return false; // waits for a listed category
        EditResult edited;
        edited.rank = rank;
        edited.title = title;
        edited.description = descriptionField->toPlainText().trimmed();
        edited.categoryId = category->first;
        edited.categoryName = category->second;
        edited.price = *price;
        edited.isActive = statusBox->currentData().toBool();
        // The product's own ids first, in their stored order (unlisted ones kept), then the new picks.
        for (qint64 id : ownIds) {
            if (state->selected.contains(id) || !std::any_of(groups.cbegin(), groups.cend(), [id](const auto &g) {
                    return g.first == id;
                }))
                edited.optionCategoryIds.append(id);
        }
        edited.optionCategoryIds.append(state->picks);
        edited.imageBytes = state->imageBytes;
        *result = edited;
        return true;
    };
    QPointer<ModalOverlay> overlay =
        openCatalogDialog(this, card, u"closeProductEditorButton"_s, u"saveProductButton"_s, accept);
    QPointer<QWidget> page(this);
    QPointer<QPushButton> button(imageButton);
    ImageFilePicker *picker = picker_ ? picker_ : &fileDialogPicker();
    // The button is the context object, so the connection ends with it. The guarded pointers are
    // handed on to the read, which checks them once the file has been loaded.
    connect(imageButton, &QPushButton::clicked, imageButton, [page, overlay, button, state, picker] {
        if (!button)
            return;
        const QString path = picker->pickImageFile(button->window());
        if (path.isEmpty())
            return; // cancelled
        fireAndForget(readPickedImage(page, overlay, button, state, path), "product image read");
    });
    nameField->setFocus(Qt::OtherFocusReason);
    // Resumes when the dialog is answered in any way; whether to save is decided by the result
    // alone.
    co_await ModalOverlay::answer(overlay);
    if (!self)
        co_return; // the page went while its editor was open
    // Waits out the closing delay before saving. The page can go during this wait too, hence the
    // second check.
    co_await QCoro::sleepFor(closeDelay);
    if (!self || !*result)
        co_return;
    const EditResult edited = **result;

    bool saved = false;
    if (productsController_) {
        QPointer<ProductsController> controller = productsController_;
        // A missing id makes the controller create a product. The image is passed only if a file
        // was read in this editor.
        saved = co_await controller->save(row ? row->id : std::nullopt, edited.categoryId, edited.title,
                                          edited.description, edited.price, edited.isActive,
                                          edited.optionCategoryIds, edited.imageBytes);
    } else {
        Row local;
        // Starting from the existing row keeps its key and, when no new file was chosen, its
        // picture.
        if (row)
            local = *row;
        else
            local.key = nextLocalKey_++;
        local.rank = edited.rank;
        local.title = edited.title;
        local.description = edited.description;
        local.categoryId = edited.categoryId;
        local.categoryName = edited.categoryName;
        local.price = edited.price;
        local.isActive = edited.isActive;
        local.optionCategoryIds = edited.optionCategoryIds;
        if (edited.imageBytes)
            local.localImage = QImage::fromData(*edited.imageBytes);
        // Looked up again because rows may have moved or gone while the editor was open. A known
        // key is replaced in place; a new one, or one removed meanwhile, is appended.
        const auto at = rowIndex_.constFind(local.key);
        if (at != rowIndex_.cend())
            rows_[at.value()] = local;
        else
            rows_.append(local);
        refresh();
        saved = true;
    }
    if (!self)
        co_return;
    if (saved)
        showMessage(u"Ürün başarıyla kaydedildi."_s);
    else
        showMessage(controllerError().value_or(u"Ürün kaydedilemedi."_s));
}

QCoro::Task<void> ProductsManagementPage::removeRow(qint64 key)
{
    QPointer<ProductsManagementPage> self(this);
    const Row *found = rowByKey(key);
    if (!found)
        co_return;
    // Copied before the question is asked, so the name shown and the id removed belong to the same
    // product even if the list reloads in the meantime.
    const Row row = *found;
    CatalogConfirmation confirmation;
    confirmation.objectName = u"productDeleteDialog"_s;
    confirmation.title = u"Ürünü Sil"_s;
    confirmation.text = row.title + u" ürünü sistemden kaldırılacak."_s;
    confirmation.confirmText = u"Ürünü Sil"_s;
    const bool confirmed = co_await askCatalogConfirmation(this, palette_, confirmation);
    if (!self || !confirmed)
        co_return;

    bool removed = false;
    if (productsController_) {
        // With a controller a row without an id is not removed, and the failure message is shown.
        if (row.id) {
            QPointer<ProductsController> controller = productsController_;
            removed = co_await controller->remove(*row.id);
        }
    } else {
        // Removing a row shifts those after it, so position 3 becomes 2; the refresh that follows
        // rebuilds the index to match.
        rows_.removeIf([key](const Row &r) { return r.key == key; });
        refresh();
        removed = true;
    }
    if (!self)
        co_return;
    if (removed)
        showMessage(u"Ürün başarıyla silindi."_s);
    else
        showMessage(controllerError().value_or(u"Ürün silinemedi."_s));
}

QCoro::Task<void> ProductsManagementPage::showOrdering()
{
    QPointer<ProductsManagementPage> self(this);
    // Every product in the controller's order: neither the search nor the table's sort applies.
    const QList<Row> rows = rows_;
    OrderingDialog::Options options;
    options.objectName = u"productOrderingDialog"_s;
    options.title = u"Ürün Sıralaması"_s;
    options.saveObjectName = u"saveProductOrderingButton"_s;
    options.listSize = QSize(520, 450);
    // Works on a copy of the rows and gives no value when the dialog is left without saving, in
    // which case nothing is sent or changed.
    const std::optional<QList<Row>> chosen = co_await askCatalogOrder(this, palette_, options, rows);
    if (!self || !chosen)
        co_return;
    QList<Row> ordered = *chosen;

    bool done = false;
    if (productsController_) {
        // Only the ids are sent, and their sequence is the new order; the ranks shown afterwards
        // come from the reloaded list.
        const QList<qint64> ids = catalogRowIds(ordered);
        // Sent also when nothing moved.
        QPointer<ProductsController> controller = productsController_;
        done = co_await controller->reorder(ids);
    } else {
        // The ranks are renewed before the rows are stored, because refresh both displays the rank
        // and sorts by it.
        rankCatalogRowsInOrder(ordered);
        rows_ = ordered;
        refresh();
        done = true;
    }
    if (!self)
        co_return;
    if (done)
        showMessage(u"Ürün sıralaması güncellendi."_s);
    else
        showMessage(controllerError().value_or(u"Sıralama güncellenemedi."_s));
}

} // namespace velnora
