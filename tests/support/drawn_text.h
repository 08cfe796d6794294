#pragma once

// Reading a line of text out of grabbed pixels: where its ink lies, and whether it ends with an
// ellipsis, so a test can tell a value cut with "…" from one merely clipped at its field's edge.

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cstdlib>

namespace velnora::test {

// How far a pixel lies from the ground: the sum of its channels' distances (0 to 765).
inline int inkStrength(QRgb pixel, const QColor &ground)
{
    return std::abs(qRed(pixel) - ground.red()) + std::abs(qGreen(pixel) - ground.green())
           + std::abs(qBlue(pixel) - ground.blue());
}

// The pixels that differ clearly from `ground` (anti-aliased fringes left out).
inline bool isInk(QRgb pixel, const QColor &ground)
{
    return inkStrength(pixel, ground) > 150;
}

// The bounding box of the ink in `area`; empty when there is none.
inline QRect inkBounds(const QImage &image, QRect area, const QColor &ground)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    area &= rgb.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isInk(rgb.pixel(x, y), ground))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Whether the text drawn in `area` on `ground` ends with an ellipsis: its last three marks,
// from left to right, are dots: small, alike, on one line low in the text, evenly spaced. Says
// what it found in `found`.
inline bool endsWithEllipsis(const QImage &image, QRect area, const QColor &ground, QString *found = nullptr)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    area &= rgb.rect();
    const QRect text = inkBounds(rgb, area, ground);
    auto say = [&](const QString &what) {
        if (found)
            *found = what;
        return false;
    };
    if (text.isEmpty())
        return say(QStringLiteral("no text"));
    // The marks: runs of columns holding ink, each with the rows its ink spans. A column joins a
    // mark only by its strong ink, so that the faint fringe between close dots parts them.
    int strongest = 0;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x)
            strongest = std::max(strongest, inkStrength(rgb.pixel(x, y), ground));
    }
    QList<QRect> marks;
    for (int x = text.left(); x <= text.right(); ++x) {
        QRect column;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            if (inkStrength(rgb.pixel(x, y), ground) * 5 > strongest * 3)
                column |= QRect(x, y, 1, 1);
        }
        if (column.isEmpty())
            continue;
        if (!marks.isEmpty() && marks.last().right() == x - 1)
            marks.last() |= column;
        else
            marks.append(column);
    }
    if (marks.size() < 4)
        return say(QStringLiteral("%1 marks").arg(marks.size()));
    const QList<QRect> dots = marks.mid(marks.size() - 3);
    const int dotLimit = std::max(2, text.height() / 3);
    QStringList shapes;
    for (const QRect &dot : dots)
        shapes << QStringLiteral("%1×%2 at %3,%4").arg(dot.width()).arg(dot.height()).arg(dot.x()).arg(dot.y());
    const QString described = QStringLiteral("the last marks: %1; the text %2 high").arg(shapes.join(u", "), QString::number(text.height()));
    for (const QRect &dot : dots) {
        if (dot.width() > dotLimit || dot.height() > dotLimit)
            return say(described);
        if (std::abs(dot.center().y() - dots.first().center().y()) > 1 || dot.top() < text.top() + text.height() / 2)
            return say(described);
    }
    const int firstGap = dots.at(1).left() - dots.at(0).right();
    const int secondGap = dots.at(2).left() - dots.at(1).right();
    if (std::abs(firstGap - secondGap) > 1)
        return say(described);
    if (found)
        *found = described;
    return true;
}

// Where a drop-down that is not editable shows its current text, in an image of its window,
// as its style lays it out.
inline QRect comboTextArea(const QComboBox &box, const QImage &windowImage)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = false;
    option.subControls = QStyle::SC_All;
    // Inside the keyboard's focus ring, drawn over the field's outer 4 pixels while it has the focus.
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box) &
                        box.rect().adjusted(4, 4, -4, -4);
    const qreal ratio = windowImage.devicePixelRatio();
    return {box.mapTo(box.window(), field.topLeft()) * ratio, field.size() * ratio};
}

} // namespace velnora::test
