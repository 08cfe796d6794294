#pragma once

class QApplication;

namespace velnora {

// Keeps the mouse wheel from changing a drop-down, a number field, a slider or a switch: over a
// QComboBox, a QAbstractSpinBox, a QSlider or a PanelSwitch, focused or not, the wheel scrolls the
// scroll areas around it (the nearest that can scroll) and never reaches the field; values change
// through the open list, dragging, clicks, the keyboard or typing. An open drop-down's list, a window of its own, still scrolls with the wheel. Such fields
// no longer take the focus from the wheel. Installed once for the whole application.
class FieldWheelGuard {
public:
    static void install(QApplication &application);
};

} // namespace velnora
