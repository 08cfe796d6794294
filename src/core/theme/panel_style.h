#pragma once

#include "core/theme/panel_palette.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace velnora {

// A colour in style sheet form: "#rrggbb", or "rgba(r, g, b, a)" when it is not opaque.
QString cssColor(const QColor &color);

// The contrast ratio of two opaque colours, from 1 (the same lightness) to 21 (black on white).
qreal contrastBetween(const QColor &a, const QColor &b);

// The style sheet of a bordered panel in the palette's surface colour, for the widget named `objectName`.
QString panelCardStyleSheet(const QString &objectName, const PanelPalette &palette, int radius = 10);

// A thin scroll bar in the palette's colours, for the scroll areas of the panel.
QString panelScrollBarStyleSheet(const PanelPalette &palette);

// The edge of a control (an outlined button, a chip, the rim of a dark filled button): the palette's
// border colour in the light theme; in the dark one a grey that stands out at least 3:1 from the
// dark background, the cards and the hover fill around it.
QColor controlEdge(const PanelPalette &palette);

// The border rule of a button filled with a dark colour (the 0xFF111314 of primary actions, the deep
// accent blue): none in the light theme, the control edge in the dark one, where the fill alone would
// melt into the card.
QString darkFillBorder(const PanelPalette &palette);

// A round choice chip (a checkable QPushButton): outlined on the surface, filled dark (light in the
// dark theme) while checked.
QString panelChipStyleSheet(const PanelPalette &palette);

// A flat icon button (QToolButton) of tables and lists: no frame, the palette's hover fill under the
// pointer and while pressed, so its symbol stays visible in both themes.
QString panelIconButtonStyleSheet(const PanelPalette &palette);

// The application font at a pixel size and weight.
QFont panelFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont panelFont(qreal pixelSize, QFont::Weight weight);

// The small dot in front of a note line (14 wide), centred on a line of `lineHeight`.
QWidget *noteDot(int lineHeight, const QColor &color, QWidget *parent = nullptr);

// Sets a label's font and text colour (through its own palette, so style sheets of parents do
// not fight it).
void setLabelStyle(QLabel &label, const QFont &font, const QColor &color);

} // namespace velnora
