#include "core/widgets/panel_switch.h"

#include <QPainter>

namespace velnora {

namespace {

constexpr QRgb switchOn = 0xFF12B886;

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

} // namespace

PanelSwitch::PanelSwitch(const PanelPalette &palette, QWidget *parent) : QAbstractButton(parent), palette_(palette)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(46, 26);
}

void PanelSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(2, 5, -2, -5);
    const QColor on = QColor::fromRgba(switchOn);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? withAlpha(on, 0.45) : palette_.border());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal diameter = height() - 4;
    const qreal x = isChecked() ? width() - diameter - 2 : 2;
    painter.setBrush(isChecked() ? on : (palette_.isDark() ? QColor(0xFFBDBDBD) : QColor(Qt::white)));
    painter.setPen(QPen(withAlpha(Qt::black, 0.12), 1));
    painter.drawEllipse(QRectF(x, 2, diameter, diameter));
}

} // namespace velnora
