#pragma once

namespace velnora {

// What assistive technology sees of a DataTable: one table over all its columns, pinned ones
// included, whose cells read what they show and hold the widgets made for them (a row's switch,
// its buttons) as their children, so a screen reader walking the table reaches them in their row
// and column. The view of the pinned columns is no second table. Installed once, by the first
// DataTable; needs a QApplication.
void installDataTableAccessibility();

} // namespace velnora
