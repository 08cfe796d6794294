/*
 * Paints a fixed-size toggle from pixmaps kept in the application-wide QPixmapCache. A paint event
 * builds a key from the state, the look and the scale, and paintFace() runs only when that key is
 * not cached. Switches that look alike thus share one pixmap, so whatever paintFace() reads must
 * be part of the key.
 */
#include "core/widgets/panel_switch.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

constexpr QRgb switchOn = 0xFF12B886;

// Replaces the colour's own alpha; it does not multiply it.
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
    // Drawn once for each state, look and scale: a table shows one switch in each row in view.
    const qreal ratio = devicePixelRatio();
    const QString key = u"velnora-switch:%1:%2:%3:%4:%5x%6@%7"_s.arg(int(isChecked()))
                            .arg(int(isEnabled()))
                            .arg(int(palette_.isDark()))
                            .arg(palette_.border().rgba(), 0, 16)
                            .arg(width())
                            .arg(height())
                            .arg(ratio);
    QPixmap face;
    if (!QPixmapCache::find(key, &face)) {
        face = QPixmap(size() * ratio);
        // With the ratio set, paintFace() works in logical units: at ratio 2 the 92 × 52 pixels
        // are still drawn as 46 × 26.
        face.setDevicePixelRatio(ratio);
        face.fill(Qt::transparent);
        QPainter painter(&face);
        paintFace(painter);
        painter.end();
        QPixmapCache::insert(key, face);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, face);
}

void PanelSwitch::paintFace(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(2, 5, -2, -5);
    const QColor on = QColor::fromRgba(switchOn);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? withAlpha(on, 0.45) : palette_.border());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 46 × 26 the thumb is 22 wide and starts at 2 when off, 22 when on, so its edge meets the
    // track's end at 2 or 44.
    const qreal diameter = height() - 4;
    const qreal x = isChecked() ? width() - diameter - 2 : 2;
    painter.setBrush(isChecked() ? on : (palette_.isDark() ? QColor(0xFFBDBDBD) : QColor(Qt::white)));
    painter.setPen(QPen(withAlpha(Qt::black, 0.12), 1));
    painter.drawEllipse(QRectF(x, 2, diameter, diameter));
}

} // namespace velnora
