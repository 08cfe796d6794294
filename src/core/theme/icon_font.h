#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace velnora {

// The two styles of the panel's icon font (Font Awesome 6 Free), addressed by code point.
enum class IconStyle { regular, solid };

// Code points of the Material Icons symbols the toolkit's own controls use.
namespace MaterialSymbol {
inline constexpr char32_t error = 0xe000;
inline constexpr char32_t errorOutline = 0xe001;
inline constexpr char32_t mail = 0xe158;
inline constexpr char32_t mailOutline = 0xe0e1;
inline constexpr char32_t lock = 0xe897;
inline constexpr char32_t lockOutline = 0xe899;
inline constexpr char32_t visibility = 0xe8f4;
inline constexpr char32_t visibilityOff = 0xe8f5;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t arrowForward = 0xe5c8;
inline constexpr char32_t schedule = 0xe8b5;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t logout = 0xe9ba;
inline constexpr char32_t history = 0xe889;
inline constexpr char32_t cloudOff = 0xe2c1;
inline constexpr char32_t image = 0xe3f4;
inline constexpr char32_t brokenImage = 0xe3ad;
} // namespace MaterialSymbol

// Symbols of the icon fonts as text, fonts, pixmaps and icons. Icons are drawn from the glyph at
// whatever size they are shown; the disabled mode is drawn at 40 % opacity.
class IconFont {
public:
    // The one-character text of a code point (for a QLabel with `font`).
    static QString glyph(char32_t codePoint);

    static QFont font(IconStyle style, int pixelSize);
    static QFont materialFont(int pixelSize);

    static QPixmap pixmap(IconStyle style, char32_t codePoint, int pixelSize, const QColor &color);
    static QIcon icon(IconStyle style, char32_t codePoint, const QColor &color);

    static QPixmap materialPixmap(char32_t symbol, int pixelSize, const QColor &color);
    static QIcon materialIcon(char32_t symbol, const QColor &color);
};

} // namespace velnora
