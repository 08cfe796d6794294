#pragma once

#include "core/theme/panel_palette.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace velnora {

// What a dialog card's style sheet adds to the common rules.
struct DialogStyleOptions {
    // The horizontal padding of a "chip" button.
    int chipPadding = 16;
    // The background and border of a checked chip, under dark text; none: a checked chip takes
    // the colours of the "confirm" button.
    std::optional<QColor> checkedChip;
    // Scroll areas in the card and their bodies show the card through.
    bool transparentScrollAreas = false;
    // A disabled "confirm" button takes the border colour with muted text.
    bool dimmedDisabledConfirm = false;
    // The red "danger" button.
    bool dangerButton = false;
};

// The style sheet of the dialog card named `cardName`: its rounded surface, its fields, and its
// buttons by their "role" property ("confirm": filled, dark on the light palette and light on the
// dark one; "decline": outlined; "chip": a round checkable choice; "danger" where asked).
QString dialogStyleSheet(const QString &cardName, const PanelPalette &palette, const DialogStyleOptions &options = {});

// A button of a dialog card with its object name and role; it never becomes the default button.
QPushButton *dialogButton(const QString &name, const char *role, const QString &text, QWidget *parent);

// A word-wrapped plain-text label in `font` and `color`.
QLabel *wrappedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);

} // namespace velnora
