#pragma once

#include <QString>

class QWidget;

namespace velnora::test {

// Lays `widget` out at `width` logical pixels (its height: the one it was given with resize(),
// else 820), shows it under the current platform (offscreen in tests), renders it and writes
// "<name>.png" into $VELNORA_TEST_OUTPUT (or the current folder when that is not set).
// Returns the file's path, or an empty text when it could not be written.
QString saveScreenshot(QWidget &widget, int width, const QString &name);

} // namespace velnora::test
