#pragma once

#include <QPointer>
#include <Qt>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

namespace velnora {

// Keeps a list's scroll position across a rebuild of its content: declared before the rebuild,
// it records the positions, and at the end of its scope sets them back (on the list built in the
// place of the recorded one, when keepOn names it). The new content usually gets its size only
// later in the event loop (its widgets are shown and laid out there), and on the way the range
// can shrink to nothing; so every later range change sets the kept position again, until the user
// moves the bar (wheel, keys, dragging), the page moves it itself, or a newer keeper of the same
// list takes over.
// The hover follows what stands under a still pointer: once the rebuilt list has settled, and
// whenever the list moves under the pointer later (the wheel, say), the widget under the pointer
// shows the hover and the one that went away no longer does.
class ScrollPositionKeeper {
public:
    explicit ScrollPositionKeeper(QAbstractScrollArea *area, Qt::Orientations which = Qt::Vertical | Qt::Horizontal);
    ~ScrollPositionKeeper();

    ScrollPositionKeeper(const ScrollPositionKeeper &) = delete;
    ScrollPositionKeeper &operator=(const ScrollPositionKeeper &) = delete;

    // The list that replaces the recorded one: the positions are set on it instead.
    void keepOn(QAbstractScrollArea *replacement);

    // Sets `value` on the list's vertical bar and holds it there as a keeper does: for a list
    // whose position was recorded before a view that stood in its place (a loading indicator).
    static void holdVertical(QAbstractScrollArea *area, int value);

private:
    QPointer<QAbstractScrollArea> area_;
    Qt::Orientations which_;
    int verticalValue_ = 0;
    int horizontalValue_ = 0;
};

// Gives the hover to the widget under the pointer in `widget`'s window once the pending work of
// the event loop has run (a rebuilt list laid out, a scroll done): the window is told of the
// pointer where it stands. Nothing while a button is held (a press or a drag keeps its widget),
// a popup is open, or the pointer is outside the window. Calls within one turn of the loop count
// once.
void refreshHoverUnderPointer(QWidget *widget);

} // namespace velnora
