/*
 * These helpers turn palette colours and pixel sizes into the style strings, fonts and label
 * settings that panels share. setLabelStyle and panelCardStyleSheet both write their colours
 * through cssColor.
 */
#include "features/dashboard/presentation/panel_style.h"

#include <QApplication>
#include <QLabel>

namespace velnora {

QString cssColor(const QColor &color)
{
    // The accent 0xFF0010F7 becomes "#0010f7"; with its alpha at 40 it becomes "rgba(0, 16, 247,
    // 40)", since the alpha stays on the 0–255 scale.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString panelCardStyleSheet(const QString &objectName, const PanelPalette &palette, int radius)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(objectName, cssColor(palette.surface()), cssColor(palette.border()))
        .arg(radius);
}

QFont panelFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(pixelSize));
    // 13 stays in pixels, while 13.5 rounds to 14, differs, and becomes 10.125 points, which
    // replaces the pixel size just set.
    if (pixelSize != qRound(pixelSize))
        font.setPointSizeF(pixelSize * 0.75); // fractional pixel sizes go through points (96 dpi)
    font.setWeight(weight);
    return font;
}

QFont panelFont(int pixelSize, QFont::Weight weight)
{
    return panelFont(qreal(pixelSize), weight);
}

void setLabelStyle(QLabel &label, const QFont &font, const QColor &color)
{
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label.setPalette(palette);
    label.setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color)));
}

} // namespace velnora
