#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace velnora::test {

// Lays `widget` out at `width` logical pixels (its height: the one it was given with resize(),
// else 820), shows it under the current platform (offscreen in tests), renders it and writes
// "<name>.png" into $VELNORA_TEST_OUTPUT (or the current folder when that is not set).
// Returns the file's path, or an empty text when it could not be written.
QString saveScreenshot(QWidget &widget, int width, const QString &name);

// What the screen shows of `window`'s top-level window: the pixels its backing store holds once
// the pending paints have been delivered (every widget as it stands at the grab), not a fresh render (QWidget::grab() paints the widget
// anew and so hides a repaint that never reached the screen). Shows and exposes the window first.
// Null when the window could not be exposed or grabbed.
QImage grabAsShown(QWidget &window);

// Saves `image` as "<name>.png" beside the screenshots; returns the path or an empty text.
QString saveImage(const QImage &image, const QString &name);

} // namespace velnora::test
