#include "core/widgets/brand_logo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>

namespace velnora {

QLabel *brandLogoLabel(const QString &resource, QSize box, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap logo(resource);
    if (!logo.isNull()) {
        logo = logo.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        label->setPixmap(logo);
    }
    label->setFixedSize(box);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAccessibleName(QStringLiteral("VELNORA"));
    label->setAccessibleDescription(QStringLiteral("image"));
    return label;
}

} // namespace velnora
