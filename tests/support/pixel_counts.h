#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>

namespace velnora::test {

// Where `widget` stands in an image of its top-level window, in the image's pixels.
inline QRect areaInWindow(const QWidget &widget, const QImage &windowImage)
{
    const qreal ratio = windowImage.devicePixelRatio();
    const QRect logical(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    return QRect((logical.topLeft() * ratio), logical.size() * ratio);
}

// What the window shows of `widget`, in its window's coordinates: its rectangle clipped by
// every parent's, so a part scrolled out of a viewport or cut by a parent is not counted.
inline QRect visibleInWindow(const QWidget &widget)
{
    const QWidget *window = widget.window();
    QRect shown(widget.mapTo(window, QPoint(0, 0)), widget.size());
    for (const QWidget *parent = widget.parentWidget(); parent && parent != window; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return shown;
}

// The pixels of `image` inside `area` whose channels are each within `tolerance` of `colour`.
inline int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 24)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect clipped = area & rgb.rect();
    int count = 0;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            if (std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
                && std::abs(qBlue(pixel) - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace velnora::test
