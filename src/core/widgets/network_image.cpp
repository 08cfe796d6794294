/*
 * Fetches a remote image sized for the widget and paints it scaled and centred, or paints the
 * fallback text after a failure. A new address in setUrl, or growth in resizeEvent, leads to
 * request, which numbers the attempt and starts loadInto. The callback given to loadInto stores
 * the image and sets the state, unless a newer request has been made since.
 */
#include "core/widgets/network_image.h"

#include "core/async/fire_and_forget.h"
#include "core/network/network_image_loader.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

namespace velnora {

namespace {

// Takes its parameters by value because the coroutine can go on after request has returned. A
// NetworkImageException still leads to done, with a null image, which the callback turns into the
// failed state.
QCoro::Task<void> loadInto(QPointer<NetworkImage> widget, NetworkImageLoader *loader, QUrl url, QSize size,
                           std::function<void(QImage)> done)
{
    QImage image;
    try {
        image = co_await loader->load(std::move(url), size);
    } catch (const NetworkImageException &error) {
        qInfo("image not shown: %s", error.what());
    }
    if (widget)
        done(std::move(image));
}

} // namespace

NetworkImage::NetworkImage(NetworkImageLoader *loader, QWidget *parent) : QWidget(parent), loader_(loader)
{
    setObjectName(QStringLiteral("networkImage"));
}

void NetworkImage::setUrl(const QUrl &url)
{
    // The same address again keeps what is shown or coming; after a failure it tries again.
    if (url == url_ && (state_ == State::loading || state_ == State::loaded))
        return;
    url_ = url;
    image_ = QImage();
    requestedSize_ = QSize();
    request();
}

void NetworkImage::setFallbackText(const QString &text, const QColor &color, const QFont &font)
{
    fallbackText_ = text;
    fallbackColor_ = color;
    fallbackFont_ = font;
    update();
}

void NetworkImage::setFit(Fit fit)
{
    fit_ = fit;
    update();
}

void NetworkImage::request()
{
    // Counted before the checks, so even a request that fails at once makes an earlier download's
    // late answer stale.
    const quint64 generation = ++generation_;
    if (!loader_ || !NetworkImageLoader::isFetchable(url_)) {
        setState(State::failed);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Kept in logical pixels for the comparison in resizeEvent, while the loader is asked for
    // device pixels: with contain, 104 by 104 at a ratio of 1.5 becomes 156 by 156.
    requestedSize_ = size();
    const QSize pixels =
        fit_ == Fit::cover ? NetworkImageLoader::coverSize(size(), ratio) : (QSizeF(size()) * ratio).toSize();
    setState(State::loading);
    QPointer<NetworkImage> self(this);
    fireAndForget(loadInto(self, loader_, url_, pixels, [self, generation, ratio](QImage image) {
                      if (!self || generation != self->generation_)
                          return;
                      // Stored before setState, so that slots on stateChanged already find the new
                      // image.
                      self->image_ = std::move(image);
                      self->image_.setDevicePixelRatio(ratio);
                      self->setState(self->image_.isNull() ? State::failed : State::loaded);
                  }),
                  "network image");
}

void NetworkImage::setState(State state)
{
    state_ = state;
    update();
    emit stateChanged(state);
}

void NetworkImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A widget grown beyond the size it asked for asks again (the cache answers smaller ones).
    if (state_ != State::failed && state_ != State::empty && requestedSize_.isValid()
        && (width() > requestedSize_.width() || height() > requestedSize_.height()))
        request();
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (state_ == State::loaded && !image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 200 by 100 image in a 100 by 100 widget becomes 100 by 50 at y 25 with contain; with
        // cover it stays 200 by 100 at x -50, and the clip cuts 50 off each side.
        const QSizeF shown = image_.deviceIndependentSize().scaled(
            QSizeF(size()), fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        painter.setClipRect(rect());
        const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                            shown.height());
        painter.drawImage(target, image_);
        return;
    }
    if (state_ == State::failed && !fallbackText_.isEmpty()) {
        painter.setFont(fallbackFont_);
        painter.setPen(fallbackColor_.isValid() ? fallbackColor_ : palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, fallbackText_);
    }
}

} // namespace velnora
