#pragma once

class QWidget;

namespace velnora {

// The keyboard focus made visible, once for the whole panel: while the keyboard is in use (Tab, a
// shortcut, or any key since the last click), the focused control carries a ring in the theme around
// it, an outer band in the primary colour (deepened, or lightened in the dark theme) and an inner
// one in the surface colour, so far apart that one of the two stands out at least 3:1 from any face
// or ground it is drawn on. After a click there is no ring.
// Also remembers, per window, the last control used.
class KeyboardFocus {
public:
    // Installs the application-wide watch; later calls do nothing. Needs a QApplication.
    static void install();

    // The control (one Tab reaches) of `window`'s top-level window that last took the focus or was
    // pressed, if it still exists there.
    static QWidget *lastControl(const QWidget *window);

    // A widget that takes the focus only to hold the keyboard (a scrim, a sliding panel) and
    // shows no ring of its own.
    static void setRingless(QWidget *widget);
};

} // namespace velnora
