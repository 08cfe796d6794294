#pragma once

#include <functional>

class QWidget;

namespace velnora {

// A widget that is no button but acts on a click (a tile, a card, a row of a list) is a control of
// the keyboard as a button is: it takes the focus by Tab and shows the ring, and Enter or Space do
// what its click does.
// The clickable children of a group (the tiles of a grid, the cards of a list) are one Tab stop:
// the one that had the focus last, else the first shown. The arrows move among them by where they
// stand, Home and End go to the first and the last; a control that takes the focus so is scrolled
// into view.
// A control that has the focus when its list is built anew hands it to the one built in its
// place under the same object name (see BusyControl::watch).
class ClickControl {
public:
    // Makes `widget` such a control; `activate` is what its click does (the click itself keeps
    // its own handling). A widget given a child of a group joins that group.
    static void install(QWidget *widget, std::function<void()> activate);

    // Makes the click controls among the children of `group` one Tab stop.
    static void makeGroup(QWidget *group);

    // Whether `widget` was made a click control here.
    static bool isClickControl(const QWidget *widget);

    // Installs, once for the application, Enter as a click on the focused button, and as the
    // opening of the focused drop-down list, as Space does. Needs a QApplication.
    static void installEnterKey();
};

} // namespace velnora
