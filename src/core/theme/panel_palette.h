/*
 * Holds a single dark-or-light flag and works out each colour from it on request, so instances are
 * cheap to copy and cannot mix colours of the two forms.
 */
#pragma once

#include <QColor>

namespace velnora {

// The panel's colour set in its dark or light form; a theme change makes a new one.
class PanelPalette {
public:
    explicit PanelPalette(bool isDark) : isDark_(isDark) {}

    bool isDark() const { return isDark_; }

    QColor background() const { return pick(0xFF1F1F1F, 0xFFF0F3F5); }
    QColor surface() const { return pick(0xFF141414, 0xFFFFFFFF); }
    QColor border() const { return pick(0xFF333333, 0xFFDFE6E9); }
    QColor text() const { return pick(0xFFFFFFFF, 0xFF2D3436); }
    QColor mutedText() const { return pick(0xFFFFFFFF, 0xFF636E72); }
    QColor hover() const { return pick(0xFF292929, 0xFFF7FAFC); }
    QColor selectedSurface() const { return pick(0xFF111314, 0xFFFFFFFF); }
    QColor accent() const { return pick(0xFFFFFFFF, 0xFF0010F7); }
    QColor hint() const { return pick(0xFFE7EBEE, 0xFFB2BEC3); }

    // Compares the flag alone, which is enough because every colour follows from it.
    bool operator==(const PanelPalette &) const = default;

private:
    // Values are 0xAARRGGBB with the dark one first; the leading FF makes a colour opaque.
    QColor pick(QRgb dark, QRgb light) const { return QColor::fromRgba(isDark_ ? dark : light); }

    bool isDark_;
};

} // namespace velnora
