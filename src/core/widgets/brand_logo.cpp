#include "core/widgets/brand_logo.h"

#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace velnora {

QPixmap bundledPng(const QString &resource)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

namespace {

// The logos at the sizes asked for, decoded and scaled once per process (the start-up shows the
// same logo several times).
QPixmap fittedLogo(const QString &resource, QSize box, qreal ratio)
{
    static QHash<QString, QPixmap> fitted;
    const QString key = QStringLiteral("%1@%2x%3x%4").arg(resource).arg(box.width()).arg(box.height()).arg(ratio);
    const auto found = fitted.constFind(key);
    if (found != fitted.constEnd())
        return *found;
    QPixmap logo = bundledPng(resource);
    if (!logo.isNull()) {
        logo = logo.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
    }
    fitted.insert(key, logo);
    return logo;
}

} // namespace

QLabel *brandLogoLabel(const QString &resource, QSize box, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QPixmap logo = fittedLogo(resource, box, ratio);
    if (!logo.isNull())
        label->setPixmap(logo);
    label->setFixedSize(box);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAccessibleName(QStringLiteral("VELNORA"));
    label->setAccessibleDescription(QStringLiteral("image"));
    return label;
}

} // namespace velnora
