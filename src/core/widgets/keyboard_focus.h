#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

#include <utility>

class QColor;
class QWidget;

namespace velnora {

// The keyboard focus made visible, once for the whole panel: while the keyboard is in use (Tab, a
// shortcut, or any key since the last click), the focused control carries a ring in the theme around
// it, an outer band in the primary colour (deepened, or lightened in the dark theme) and an inner
// one in the surface colour, so far apart that one of the two stands out at least 3:1 from any face
// or ground it is drawn on. After a click there is no ring.
// Also remembers, per window, the last control used, lets Enter act on a focused button as Space
// does, and names a button that shows no text after its tooltip for assistive technology.
class KeyboardFocus {
public:
    // How far the ring reaches from the control's outline: inside it, or outside where the
    // control's content comes up to its edge, so that the ring never covers a text.
    static constexpr int ringReach = 4;

    // Installs the application-wide watch; later calls do nothing. Needs a QApplication.
    static void install();

    // Where a control's drawn shape is not its whole rectangle with the ring's usual corners (a
    // margin kept for a shadow or a badge, an indent, rounder or squarer corners): the ring
    // follows the shape `inset` in from its edges, with corners of `radius`.
    static void setOutline(QWidget *control, const QMargins &inset, qreal radius);
    // The rectangle the ring of `control` follows, in its coordinates: its outline, else its rect.
    static QRect outline(const QWidget *control);
    // The ring's outer and inner band colours around `control`, in its theme.
    static std::pair<QColor, QColor> ringColours(const QWidget *control);

    // The control (one Tab reaches) of `window`'s top-level window that last took the focus or was
    // pressed, if it still exists there.
    static QWidget *lastControl(const QWidget *window);

    // A widget that takes the focus only to hold the keyboard (a scrim, a sliding panel) and
    // shows no ring of its own.
    static void setRingless(QWidget *widget);

    // The controls under `root` that Tab stops at, in reading order: those of `regions` first, one
    // region after the other, then the rest. Within each, a widget comes before its children, and
    // children in the order of the layout that places them, however late each was built (a list
    // or a menu built anew keeps its place). `from` is listed wherever it is, even if Tab would
    // pass it (a row's button that holds the focus).
    static QList<QWidget *> tabOrder(QWidget *root, const QList<QWidget *> &regions = {}, QWidget *from = nullptr);
    // The control Tab (`next`) or Shift+Tab goes to from `from` in that order, round the end;
    // null when `from` is not under `root` or no other control takes the focus.
    static QWidget *tabStep(QWidget *root, const QList<QWidget *> &regions, QWidget *from, bool next);
};

} // namespace velnora
