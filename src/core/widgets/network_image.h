#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace velnora {

class NetworkImageLoader;

// An image at a remote address, fitted inside the widget and centred; while it loads the widget
// stays empty, and when it cannot be loaded (no loader, an address the loader refuses, a failed
// download or decode) it shows the fallback text instead.
//
//     auto *logo = new NetworkImage(features.imageLoader, this);
//     logo->setFixedSize(104, 104);
//     logo->setFallbackText(u"Getir"_s, platformColour, panelFont(15, QFont::Bold));
//     logo->setUrl(address);
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class State { empty, loading, loaded, failed };
    // contain: the whole image, fitted and centred; cover: the widget filled, the overflow cropped.
    enum class Fit { contain, cover };

    explicit NetworkImage(NetworkImageLoader *loader, QWidget *parent = nullptr);

    void setUrl(const QUrl &url);
    const QUrl &url() const { return url_; }
    void setFallbackText(const QString &text, const QColor &color, const QFont &font);
    void setFit(Fit fit);
    const QString &fallbackText() const { return fallbackText_; }

    State state() const { return state_; }
    const QImage &image() const { return image_; }

signals:
    void stateChanged(velnora::NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void request();
    void setState(State state);

    NetworkImageLoader *loader_;
    QUrl url_;
    QImage image_;
    QSize requestedSize_;
    State state_ = State::empty;
    Fit fit_ = Fit::contain;
    quint64 generation_ = 0; // answers of an earlier address or size are dropped
    QString fallbackText_;
    QColor fallbackColor_;
    QFont fallbackFont_;
};

} // namespace velnora
