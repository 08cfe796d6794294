#pragma once

class QApplication;

namespace velnora {

// Keeps the mouse wheel from changing a drop-down or a number field the user has not chosen:
// over an unfocused QComboBox or QAbstractSpinBox the wheel goes on to the widgets behind it (the
// page's scroll area scrolls); a focused field keeps the toolkit's behaviour. Such fields no
// longer take the focus from the wheel. Installed once for the whole application.
class FieldWheelGuard {
public:
    static void install(QApplication &application);
};

} // namespace velnora
