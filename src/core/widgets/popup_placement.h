#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace velnora {

// Where the panel's own popups stand: inside the window they open from, or, where the window is
// too small for them, inside the screen's available area.

// The top-left at which a box of `size` wanted at `preferred` lies inside `bounds`, moved as
// little as possible. Along an axis where the box is larger than `bounds` it starts at their start.
QPoint placeInside(const QRect &bounds, QSize size, QPoint preferred);

// The area, in global coordinates, that a popup opened from `anchor` may take along each axis:
// the part of the anchor's window on its screen where a popup of `size` fits in it, else the
// screen's available area.
QRect popupBounds(const QWidget &anchor, QSize size);

// Moves the top-level popup `popup` under `anchor`, its left edge on the anchor's and `gap`
// pixels below it; above the anchor when there is no room below, and shifted sideways or
// upwards as far as it takes to stay inside popupBounds().
void placePopupUnder(QWidget &popup, const QWidget &anchor, int gap);

} // namespace velnora
