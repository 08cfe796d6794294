#pragma once

// Reading colours out of grabbed pixels: the ground of a region, its most distinct ink, and the
// contrast between two colours (the WCAG ratio, 1 to 21).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QtMath>

namespace velnora::test {

inline qreal relativeLuminance(const QColor &colour)
{
    auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The most frequent colour of `area` (the whole image when empty): the ground things are drawn on.
inline QColor groundColour(const QImage &image, QRect area = {})
{
    if (area.isEmpty())
        area = image.rect();
    area &= image.rect();
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
            const int count = ++counts[pixel];
            if (count > bestCount) {
                best = pixel;
                bestCount = count;
            }
        }
    }
    return QColor::fromRgb(best);
}

// The pixel of `area` that contrasts most with `ground`: the ink of text or a symbol drawn there.
inline QColor inkColour(const QImage &image, const QColor &ground, QRect area = {})
{
    if (area.isEmpty())
        area = image.rect();
    area &= image.rect();
    QColor best = ground;
    qreal bestRatio = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y) | 0xFF000000u);
            const qreal ratio = contrastRatio(pixel, ground);
            if (ratio > bestRatio) {
                best = pixel;
                bestRatio = ratio;
            }
        }
    }
    return best;
}

} // namespace velnora::test
