#pragma once

namespace velnora {

// Points per millimetre: 72 points to the inch.
inline constexpr double pointsPerMillimetre = 72.0 / 25.4;

inline constexpr double millimetresToPoints(double millimetres) { return millimetres * pointsPerMillimetre; }
inline constexpr double pointsToMillimetres(double points) { return points / pointsPerMillimetre; }

// A page's size and its four margins, all in points.
struct PageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;

    // The same format with another height.
    PageFormat withHeight(double newHeight) const
    {
        PageFormat copy = *this;
        copy.height = newHeight;
        return copy;
    }

    double contentWidth() const { return width - marginLeft - marginRight; }
    double contentHeight() const { return height - marginTop - marginBottom; }

    bool operator==(const PageFormat &) const = default;
};

} // namespace velnora
