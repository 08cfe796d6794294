#pragma once

class QWidget;

namespace velnora {

// The enabling of a control that disables itself while its work runs (a save, a print, a
// refresh...). The toolkit moves the focus of a widget that is disabled, hidden or deleted to
// the next one in the focus chain as if Tab was pressed, and a line edit selects all its text on
// Tab: a keystroke after the work would then replace a field the user never chose. Here the
// focus is parked on a holder of the control's window (or open dialog) that edits nothing, and
// given back to the control once it is enabled again, unless the user has moved the focus
// meanwhile. A control rebuilt under the same object name takes the focus of the one it
// replaces.
class BusyControl {
public:
    // Use in place of control->setEnabled(enabled) for such a control, on every update.
    static void setEnabled(QWidget *control, bool enabled);
    // For a control that is hidden while its work runs (it is never disabled): the focus waits
    // on the holder until the control is shown again.
    static void watch(QWidget *control);
};

} // namespace velnora
