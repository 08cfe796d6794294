#pragma once

#include <QPointer>
#include <Qt>

class QAbstractScrollArea;
class QScrollBar;

namespace velnora {

// Keeps a list's scroll position across a rebuild of its content: declared before the rebuild,
// it records the positions, and at the end of its scope sets them back. The new content usually
// gets its size only later in the event loop (its widgets are shown and laid out there), and on
// the way the range can shrink to nothing; so every later range change sets the kept position
// again, until the user moves the bar (wheel, keys, dragging), the page moves it itself, or a
// newer keeper of the same list takes over.
class ScrollPositionKeeper {
public:
    explicit ScrollPositionKeeper(QAbstractScrollArea *area, Qt::Orientations which = Qt::Vertical | Qt::Horizontal);
    ~ScrollPositionKeeper();

    ScrollPositionKeeper(const ScrollPositionKeeper &) = delete;
    ScrollPositionKeeper &operator=(const ScrollPositionKeeper &) = delete;

private:
    QPointer<QScrollBar> vertical_;
    QPointer<QScrollBar> horizontal_;
    int verticalValue_ = 0;
    int horizontalValue_ = 0;
};

} // namespace velnora
