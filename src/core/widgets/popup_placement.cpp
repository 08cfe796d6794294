#include "core/widgets/popup_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace velnora {

namespace {

// The start of a span of `length` wanted at `preferred`, held inside [`start`, `start + room`).
int placeAlong(int start, int room, int length, int preferred)
{
    if (length >= room)
        return start;
    return std::clamp(preferred, start, start + room - length);
}

QRect screenArea(const QWidget &widget)
{
    QScreen *screen = widget.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QPoint placeInside(const QRect &bounds, QSize size, QPoint preferred)
{
    return {placeAlong(bounds.left(), bounds.width(), size.width(), preferred.x()),
            placeAlong(bounds.top(), bounds.height(), size.height(), preferred.y())};
}

QRect popupBounds(const QWidget &anchor, QSize size)
{
    const QWidget *window = anchor.window();
    const QRect screen = screenArea(anchor);
    QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (!screen.isEmpty())
        shown &= screen;
    if (screen.isEmpty())
        return shown;
    // Each axis on its own: a popup wider than the window may still keep to it vertically.
    QRect bounds = screen;
    if (size.width() <= shown.width()) {
        bounds.setLeft(shown.left());
        bounds.setRight(shown.right());
    }
    if (size.height() <= shown.height()) {
        bounds.setTop(shown.top());
        bounds.setBottom(shown.bottom());
    }
    return bounds;
}

void placePopupUnder(QWidget &popup, const QWidget &anchor, int gap)
{
    const QSize size = popup.size();
    const QRect bounds = popupBounds(anchor, size);
    const QPoint below = anchor.mapToGlobal(QPoint(0, anchor.height() + gap));
    QPoint preferred = below;
    if (below.y() + size.height() > bounds.bottom() + 1) {
        const int above = anchor.mapToGlobal(QPoint(0, -gap)).y() - size.height();
        if (above >= bounds.top())
            preferred.setY(above);
    }
    // The popup's own area, not its frame's: a frame the platform may add stays out of the count.
    popup.setGeometry(QRect(placeInside(bounds, size, preferred), size));
}

} // namespace velnora
