#pragma once

#include "core/theme/panel_palette.h"

#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPainter;
class QToolButton;

namespace velnora {

class ModalOverlay;
class NetworkImageLoader;

inline constexpr int productImageTileSize = 58;
inline constexpr int productImageTileRadius = 7;
// The zoom view's limits: the card's size, the image's long side asked of the loader, the zoom.
inline constexpr int productZoomMaxWidth = 900;
inline constexpr int productZoomMaxHeight = 760;
inline constexpr int productZoomImageSide = 2048;
inline constexpr double productZoomMaxScale = 4.0;

// The 58 by 58 image tile of a products row: `image` cropped to fill with rounded corners, or,
// with a null image, a plain tile with an image icon.
void paintProductImageTile(QPainter &painter, const QRect &tile, const QImage &image, const PanelPalette &palette);

// An image fitted whole into the widget; the wheel zooms about the pointer up to four times and
// a drag pans the zoomed image. A failed load shows a large broken-image icon.
class ProductImageViewer : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    ProductImageViewer(const PanelPalette &palette, QWidget *parent = nullptr);

    // Loads `url` at most productZoomImageSide pixels on its long side.
    void load(NetworkImageLoader *loader, const QUrl &url);
    void setImage(const QImage &image); // a null image counts as failed

    State state() const { return state_; }
    const QImage &image() const { return image_; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    // Where the image stands in the widget now.
    QRectF imageRect() const;

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF fittedSize() const;
    void clampOffset();

    PanelPalette palette_;
    State state_ = State::loading;
    QImage image_;
    double scale_ = 1.0;
    QPointF offset_;   // the image centre's distance from the widget's centre
    QPointF dragFrom_;
    bool dragging_ = false;
    quint64 generation_ = 0;
};

// The zoom view's card: the product's title, a close button ("Kapat") and the viewer.
class ProductImageZoomCard : public QFrame {
    Q_OBJECT
public:
    ProductImageZoomCard(const PanelPalette &palette, const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {productZoomMaxWidth, productZoomMaxHeight}; }
    ProductImageViewer *viewer() const { return viewer_; }
    QToolButton *closeButton() const { return close_; }

private:
    ProductImageViewer *viewer_ = nullptr;
    QToolButton *close_ = nullptr;
};

// Opens the zoom view over the host of `context`, loading `url` (or showing `localImage` when it
// is not null).
ModalOverlay *openProductImageZoom(QWidget *context, const PanelPalette &palette, const QString &title,
                                   NetworkImageLoader *loader, const QUrl &url, const QImage &localImage = {});

} // namespace velnora
