/*
 * Draws product pictures as a small tile and as a zoomable view in a card. openProductImageZoom
 * puts the card in an overlay and gives its viewer either a ready image or an address to load.
 * Both routes end in setImage, which resets the view and sets the state that painting, zooming and
 * starting a drag depend on. Zooming and dragging change scale_ or offset_, clamp the offset and
 * repaint. A generation counter shared by load and setImage drops results that arrive late.
 */
#include "features/products/presentation/product_image_view.h"

#include "core/async/fire_and_forget.h"
#include "core/network/network_image_loader.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/modal_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t imageSymbol = 0xf03e;       // Font Awesome "image"
constexpr char32_t brokenImageSymbol = 0xe3ad; // Material "broken_image"
constexpr char32_t closeSymbol = 0xe5cd;       // Material "close"

// Takes its arguments by value because the coroutine outlives the call that started it; references
// could dangle after the first suspension. A NetworkImageException leaves the image null and still
// reaches `done`, so the viewer leaves its loading state. If the viewer is gone by then, `done` is
// not called.
QCoro::Task<void> loadViewerImage(QPointer<ProductImageViewer> viewer, NetworkImageLoader *loader, QUrl url,
                                  std::function<void(QImage)> done)
{
    QImage image;
    try {
        image = co_await loader->load(std::move(url), QSize(productZoomImageSide, productZoomImageSide));
    } catch (const NetworkImageException &error) {
        qInfo("zoomed image not shown: %s", error.what());
    }
    if (viewer)
        done(std::move(image));
}

} // namespace

void paintProductImageTile(QPainter &painter, const QRect &tile, const QImage &image, const PanelPalette &palette)
{
    // The painter belongs to the caller, so the clip, pen, font and hints set here must not leak
    // into what it draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile), productImageTileRadius, productImageTileRadius);
    // The source is the largest rectangle of the tile's proportions that fits in the image. For a
    // 58 by 58 tile and a 200 by 100 image it is 100 by 100, starting at x = 50, y = 0.
    if (!image.isNull()) {
        // Cropped to fill: the middle of the image in the tile's proportions.
        const QSizeF source = QSizeF(tile.size()).scaled(QSizeF(image.size()), Qt::KeepAspectRatio);
        const QRectF from((image.width() - source.width()) / 2, (image.height() - source.height()) / 2,
                          source.width(), source.height());
        painter.setClipPath(shape);
        painter.drawImage(QRectF(tile), image, from);
    } else {
        painter.fillPath(shape, palette.hover());
        painter.setPen(QPen(palette.border(), 1));
        painter.drawPath(shape);
        painter.setFont(IconFont::font(IconStyle::regular, 20));
        painter.setPen(palette.mutedText());
        painter.drawText(tile, Qt::AlignCenter, IconFont::glyph(imageSymbol));
    }
    painter.restore();
}

// --- viewer ---------------------------------------------------------------------------------

ProductImageViewer::ProductImageViewer(const PanelPalette &palette, QWidget *parent)
    : QWidget(parent), palette_(palette)
{
    setObjectName(u"productImageViewer"_s);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
}

void ProductImageViewer::load(NetworkImageLoader *loader, const QUrl &url)
{
    // Each load takes a new number and its callback compares it on arrival. If load takes 1 and a
    // later load or setImage raises the counter to 2, the late result for 1 is ignored.
    const quint64 generation = ++generation_;
    image_ = QImage();
    state_ = State::loading;
    // Without a loader or a fetchable address the viewer fails at once, so stateChanged is emitted
    // before load returns.
    if (!loader || !NetworkImageLoader::isFetchable(url)) {
        setImage(QImage());
        return;
    }
    // While loading, paintEvent draws nothing, so this repaint clears the previous picture.
    update();
    QPointer<ProductImageViewer> self(this);
    fireAndForget(loadViewerImage(self, loader, url,
                                  [self, generation](QImage image) {
                                      if (self && generation == self->generation_)
                                          self->setImage(image);
                                  }),
                  "zoomed product image");
}

void ProductImageViewer::setImage(const QImage &image)
{
    // Also outdates a load still in flight, which would otherwise replace this image when it
    // finishes.
    ++generation_;
    image_ = image;
    image_.setDevicePixelRatio(1);
    state_ = image.isNull() ? State::failed : State::loaded;
    scale_ = 1.0;
    offset_ = {};
    setCursor(state_ == State::loaded ? Qt::OpenHandCursor : Qt::ArrowCursor);
    update();
    // Emitted last, so that a directly connected slot already sees the new image, state and scale.
    emit stateChanged();
}

// The size at scale 1, which also enlarges small images: 400 by 300 in an 800 by 800 widget gives
// 800 by 600.
QSizeF ProductImageViewer::fittedSize() const
{
    if (image_.isNull())
        return {};
    return QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
}

QRectF ProductImageViewer::imageRect() const
{
    const QSizeF shown = fittedSize() * scale_;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + offset_;
    return {centre.x() - shown.width() / 2, centre.y() - shown.height() / 2, shown.width(), shown.height()};
}

void ProductImageViewer::clampOffset()
{
    // The zoomed image may move only as far as it overhangs the widget.
    const QSizeF shown = fittedSize() * scale_;
    // Half the overhang is the limit each way: an image 1200 wide in an 800 wide widget may move
    // 200 left or right. On an axis without overhang the limit is 0, which keeps the image
    // centred; a negative limit would also break std::clamp, which needs low <= high.
    const double x = std::max(0.0, (shown.width() - width()) / 2);
    const double y = std::max(0.0, (shown.height() - height()) / 2);
    offset_.setX(std::clamp(offset_.x(), -x, x));
    offset_.setY(std::clamp(offset_.y(), -y, y));
}

void ProductImageViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (state_ == State::loaded) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(imageRect(), image_);
    } else if (state_ == State::failed) {
        painter.setFont(IconFont::materialFont(96));
        painter.setPen(palette_.mutedText());
        painter.drawText(rect(), Qt::AlignCenter, IconFont::glyph(brokenImageSymbol));
    }
}

void ProductImageViewer::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event goes on to the parent widget.
    if (state_ != State::loaded || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    // The factor is exponential, so equal turns zoom by equal ratios and turning back undoes them
    // within the limits. A delta of 120 gives about 1.2.
    const double next = std::clamp(scale_ * std::pow(1.0015, event->angleDelta().y()), 1.0, productZoomMaxScale);
    // The image point under the pointer stays under it.
    const QPointF pointer = event->position() - QPointF(width() / 2.0, height() / 2.0);
    // Must use the old scale, before scale_ is replaced. With the pointer 100 right of the centre,
    // no offset and a zoom from 1 to 2, the point is 100 and the new offset 100 - 200 = -100. The
    // clamp may still shift the image where it has too little overhang.
    const QPointF imagePoint = (pointer - offset_) / scale_;
    scale_ = next;
    offset_ = pointer - imagePoint * scale_;
    clampOffset();
    update();
    event->accept();
}

void ProductImageViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && state_ == State::loaded) {
        dragging_ = true;
        dragFrom_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void ProductImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    offset_ += event->position() - dragFrom_;
    // Moving the start point on every event makes each step relative to the last, so after pushing
    // against the limit the image follows as soon as the pointer turns back.
    dragFrom_ = event->position();
    clampOffset();
    update();
}

void ProductImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }
}

void ProductImageViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fitted size follows the widget's size, so an offset allowed before the resize may now
    // exceed the overhang.
    clampOffset();
}

// --- zoom card ------------------------------------------------------------------------------

ProductImageZoomCard::ProductImageZoomCard(const PanelPalette &palette, const QString &title, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"productImageZoomDialog"_s);
    setMaximumSize(productZoomMaxWidth, productZoomMaxHeight);
    // The selector names this object so that the background and radius do not spread to child
    // widgets; it must match the object name set above.
    setStyleSheet(u"QFrame#productImageZoomDialog { background: %1; border-radius: 18px; }"_s.arg(
        cssColor(palette.surface())));
    applyDialogCardShadow(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 18, 24);
    layout->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(u"productImageZoomTitle"_s);
    // Shows markup characters in a title literally.
    heading->setTextFormat(Qt::PlainText);
    heading->setMinimumWidth(0);
    // Ignoring the label's size hint keeps a long title from widening the card.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setLabelStyle(*heading, panelFont(19, QFont::DemiBold), palette.text());
    header->addWidget(heading, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(u"closeProductImageButton"_s);
    close_->setToolTip(u"Kapat"_s);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setAutoRaise(true);
    close_->setFixedSize(38, 38);
    close_->setIconSize(QSize(22, 22));
    close_->setIcon(IconFont::materialIcon(closeSymbol, palette.text()));
    header->addWidget(close_);
    layout->addLayout(header);
    viewer_ = new ProductImageViewer(palette, this);
    viewer_->setMinimumSize(1, 1);
    layout->addWidget(viewer_, 1);
}

ModalOverlay *openProductImageZoom(QWidget *context, const PanelPalette &palette, const QString &title,
                                   NetworkImageLoader *loader, const QUrl &url, const QImage &localImage)
{
    auto *card = new ProductImageZoomCard(palette, title);
    auto *overlay = new ModalOverlay(context, card, true);
    // With the overlay as context object, the connection ends when the overlay is destroyed.
    QObject::connect(card->closeButton(), &QToolButton::clicked, overlay, [overlay] { overlay->finish(false); });
    // A local image takes precedence; the loader and address are then not used.
    if (!localImage.isNull())
        card->viewer()->setImage(localImage);
    else
        card->viewer()->load(loader, url);
    return overlay;
}

} // namespace velnora
