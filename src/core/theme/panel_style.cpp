/*
 * Turns a PanelPalette into Qt style sheet text, and supplies the fonts, label colours and note
 * dot that go with it. The style sheet functions return strings and apply nothing, so a changed
 * palette shows only after the caller builds and sets the text again. Colours pass through
 * cssColor on their way into a sheet, and controlEdge feeds both the chip outline and the border
 * of dark buttons. No state is kept between calls.
 */
#include "core/theme/panel_style.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velnora {

namespace {

class NoteDot : public QWidget {
public:
    NoteDot(int lineHeight, QColor color, QWidget *parent) : QWidget(parent), color_(color)
    {
        setFixedSize(14, lineHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        // The dot covers x from 0.5 to 6.5, which leaves 7.5 of the 14 pixels as the gap before
        // the text. A line height of 20 puts its centre at y = 10.
        painter.drawEllipse(QPointF(3.5, height() / 2.0), 3.0, 3.0);
    }

private:
    QColor color_;
};

} // namespace

QWidget *noteDot(int lineHeight, const QColor &color, QWidget *parent)
{
    return new NoteDot(lineHeight, color, parent);
}

QString cssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Qt reads a whole-number alpha on the 0 to 255 scale, unlike the 0 to 1 fraction of web CSS:
    // an alpha of 0.35 is written as 89.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

qreal contrastBetween(const QColor &a, const QColor &b)
{
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by
    // how bright the eye sees it. Alpha plays no part.
    auto luminance = [](const QColor &colour) {
        auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const qreal la = luminance(a), lb = luminance(b);
    // Taking the larger value as the numerator makes the argument order irrelevant. Black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor controlEdge(const PanelPalette &palette)
{
    return palette.isDark() ? QColor::fromRgba(0xFF767676) : palette.border();
}

QString darkFillBorder(const PanelPalette &palette)
{
    return palette.isDark() ? QStringLiteral("1px solid %1").arg(cssColor(controlEdge(palette))) : QStringLiteral("none");
}

QString panelChipStyleSheet(const PanelPalette &palette)
{
    const QColor face = palette.isDark() ? QColor(Qt::white) : QColor::fromRgba(0xFF111314);
    const QColor text = palette.isDark() ? QColor::fromRgba(0xFF111314) : QColor(Qt::white);
    // The checked border takes the fill colour (%4 twice) instead of going away, so the chip keeps
    // its size when toggled.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                          " padding: 0 14px; font-size: 13px; }"
                          " QPushButton:checked { background: %4; color: %5; border: 1px solid %4; }")
        .arg(cssColor(palette.surface()), cssColor(palette.text()), cssColor(controlEdge(palette)), cssColor(face),
             cssColor(text));
}

QString panelCardStyleSheet(const QString &objectName, const PanelPalette &palette, int radius)
{
    // The id selector limits the frame to the named widget; a bare rule would also reach its
    // children.
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(objectName, cssColor(palette.surface()), cssColor(palette.border()))
        .arg(radius);
}

QString panelScrollBarStyleSheet(const PanelPalette &palette)
{
    // This is a copy, so the fading below leaves the palette's muted text as it was.
    QColor handle = palette.mutedText();
    handle.setAlphaF(palette.isDark() ? 0.35 : 0.45);
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px;"
                          " margin: 0 2px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(cssColor(handle));
}

QString panelIconButtonStyleSheet(const PanelPalette &palette)
{
    return QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 7px; }"
                          " QToolButton:hover, QToolButton:pressed { background: %1; }")
        .arg(cssColor(palette.hover()));
}

QFont panelFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(pixelSize));
    // For 12.5 the rounded 13 differs, so 9.375 points replace the pixel size; for 13 the pixel
    // size stands.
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
    // A style sheet colour wins over the palette, so both are set to the same value.
    label.setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color)));
}

} // namespace velnora
