#pragma once

#include "core/theme/panel_palette.h"
#include "features/products/presentation/catalog_table_page.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <optional>
#include <utility>

class QAbstractButton;

namespace velnora {

class CategoriesController;
class DataTable;
class ImageFilePicker;
class NetworkImageLoader;
class ProductsController;

// Every product of the business in a searchable table sortable by every column: its image (a
// click opens the zoom view), title, category, price and a shown switch; products are added and
// edited in an editor with image choice and option groups, deleted after a confirmation and put
// in order in the ordering dialog. Every change goes through the products controller; the rows
// follow its list. Without that controller the page works on sample rows of its own, changed in
// memory; without the categories controller on sample categories.
//
// The image cells are painted (no widget per row), and an image is asked of the loader only when
// its row is painted; the switches and the row actions are widgets of the rows near the view
// only. So a thousand rows cost what the rows in view cost.
class ProductsManagementPage : public CatalogTablePage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds longMessageDuration{4000};

    enum class ImageState { none, loading, loaded, failed };
    enum class RowAction { edit, remove };

    ProductsManagementPage(const PanelPalette &palette, CategoriesController *categoriesController,
                           ProductsController *productsController, NetworkImageLoader *imageLoader = nullptr,
                           QWidget *parent = nullptr);
    ~ProductsManagementPage() override;

    // The open-file dialog of the editor (not taken over); none: QFileDialog.
    void setImageFilePicker(ImageFilePicker *picker) { picker_ = picker; }

    // A row's image cell: its state, the image it shows, and where the tile stands in the table's
    // viewport (empty when the row is not shown).
    ImageState imageState(const QVariant &rowId) const;
    QImage cellImage(const QVariant &rowId) const;
    QRect imageTileRect(const QVariant &rowId) const;
    // A row's shown switch and its edit ("Düzenle") or delete ("Sil") button (made now for a row
    // out of view); null for an unknown row.
    QAbstractButton *shownSwitch(const QVariant &rowId) const;
    QAbstractButton *actionButton(const QVariant &rowId, RowAction action) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        qint64 key = 0; // the table's row id
        std::optional<qint64> id;
        qint64 rank = 0;
        QString title;
        QString description;
        QString categoryName;
        std::optional<qint64> categoryId;
        std::optional<QString> imageUrl;
        double price = 0;
        bool isActive = true;
        QList<qint64> optionCategoryIds;
        QImage localImage; // a sample row's picked image
    };
    struct EditResult {
        qint64 rank = 0;
        QString title;
        QString description;
        QString categoryName;
        qint64 categoryId = 0;
        double price = 0;
        bool isActive = true;
        QList<qint64> optionCategoryIds;
        std::optional<QByteArray> imageBytes;
    };
    struct CachedImage {
        ImageState state = ImageState::loading;
        QImage image;
        QPixmap tile; // the image as its cell shows it, at tileRatio
        qreal tileRatio = 0;
    };

    static bool hasAddress(const Row &row);
    const Row *rowByKey(qint64 key) const;
    QList<QPair<qint64, QString>> categoryChoices() const;
    QList<QPair<qint64, QString>> optionGroupChoices() const;
    QList<Row> filteredRows() const;
    void syncRows();
    void refresh();
    std::optional<QString> controllerError() const;
    void paintImageCell(QPainter &painter, const Row &row, const QRect &content);
    void requestImage(const QString &url);
    QRect cellContentRect(qint64 key, int column) const;
    std::optional<qint64> imageKeyAt(const QPoint &viewportPoint) const;

    QCoro::Task<void> showEditor(std::optional<qint64> key);
    QCoro::Task<void> removeRow(qint64 key);
    QCoro::Task<void> showOrdering();
    QCoro::Task<void> toggleStatus(qint64 key);
    void showProductImage(qint64 key);

    QPointer<CategoriesController> categoriesController_;
    QPointer<ProductsController> productsController_;
    QPointer<NetworkImageLoader> imageLoader_;
    ImageFilePicker *picker_ = nullptr;
    QList<Row> rows_;
    QHash<qint64, int> rowIndex_; // key -> index in rows_
    QList<QPair<qint64, QString>> sampleCategories_;
    QList<QPair<qint64, QString>> sampleOptionGroups_;
    qint64 nextLocalKey_ = 1;
    bool wasLoading_ = false;
    QHash<QString, CachedImage> images_; // by address
    // The tile of a row with no image yet, as last drawn.
    QPixmap emptyTile_;
    qreal emptyTileRatio_ = 0;
    bool emptyTileDark_ = false;
    qreal imageRatio_ = 1.0;             // the pixel ratio the cached images were asked at
};

} // namespace velnora
