/*
 * Decodes PNG resources and puts a logo into a fixed-size label. The label's image comes from a
 * cache filled on first use, while a plain pixmap request decodes anew on each call. The caches
 * are static and unlocked, so calls belong on the GUI thread.
 */
#include "core/widgets/brand_logo.h"

#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace velnora {

namespace {

QImage readBundledPng(const QString &resource)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The logos at the sizes asked for, decoded and scaled once per process (the start-up shows the
// same logo several times). Kept as images: pixmaps must not outlive the application.
QImage fittedLogo(const QString &resource, QSize box, qreal ratio)
{
    static QHash<QString, QImage> fitted;
    static QHash<QString, QImage> decoded;
    // The ratio is in the key, so an image made for one screen density is not handed out for
    // another.
    const QString key = QStringLiteral("%1@%2x%3x%4").arg(resource).arg(box.width()).arg(box.height()).arg(ratio);
    const auto found = fitted.constFind(key);
    if (found != fitted.constEnd())
        return *found;
    auto source = decoded.find(resource);
    if (source == decoded.end())
        source = decoded.insert(resource, readBundledPng(resource));
    QImage logo = *source;
    // A failed read is cached as a null image too, so it is not tried again.
    if (!logo.isNull()) {
        // A 120x40 box at ratio 2 allows up to 240x80 pixels; the ratio set below makes them lay
        // out as 120x40.
        logo = logo.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
    }
    fitted.insert(key, logo);
    return logo;
}

} // namespace

QPixmap bundledPng(const QString &resource)
{
    return QPixmap::fromImage(readBundledPng(resource));
}

QLabel *brandLogoLabel(const QString &resource, QSize box, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QImage logo = fittedLogo(resource, box, ratio);
    if (!logo.isNull())
        label->setPixmap(QPixmap::fromImage(logo));
    label->setFixedSize(box);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAccessibleName(QStringLiteral("VELNORA"));
    label->setAccessibleDescription(QStringLiteral("image"));
    return label;
}

} // namespace velnora
