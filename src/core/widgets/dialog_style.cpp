/*
 * Builds the style sheet text for a dialog card and makes the buttons and labels that go with it.
 * dialogStyleSheet() appends its rules in order, with palette colours written in as text and the
 * optional rules chosen by the options. Its button rules select on the dynamic "role" property
 * that dialogButton() sets, so a role spelled differently on either side leaves the button with
 * the general QPushButton rule only. A sheet holds fixed colours: after a palette change it has to
 * be built and set again.
 */
#include "core/widgets/dialog_style.h"

#include "core/theme/panel_style.h"

#include <QLabel>
#include <QPushButton>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {
constexpr QRgb darkFill = 0xFF111314;
} // namespace

QString dialogStyleSheet(const QString &cardName, const PanelPalette &palette, const DialogStyleOptions &options)
{
    const QString surface = cssColor(palette.surface());
    const QString text = cssColor(palette.text());
    const QString border = cssColor(palette.border());
    const QString confirmBackground = cssColor(palette.isDark() ? QColor(Qt::white) : QColor::fromRgba(darkFill));
    const QString confirmText = cssColor(palette.isDark() ? QColor::fromRgba(darkFill) : QColor(Qt::white));

    // Only the frame with this object name gets the surface and round corners, so other frames
    // inside the card are not restyled by it.
    QString sheet = u"QFrame#%1 { background: %2; border-radius: 18px; }"
                    u"QLabel { background: transparent; }"_s.arg(cardName, surface);
    if (options.transparentScrollAreas)
        sheet += u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s;
    sheet += u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 0 12px;"
             u" font-size: 14px; min-height: 44px; }"
             u"QPushButton { font-size: 14px; font-weight: 600; border-radius: 10px; padding: 0 18px;"
             u" min-height: 46px; }"
             u"QPushButton[role=\"confirm\"] { background: %4; color: %5; border: none; }"_s.arg(
                 surface, text, border, confirmBackground, confirmText);
    // The extra :disabled state makes this selector more specific than the plain "confirm" rule,
    // so it wins while the button is disabled.
    if (options.dimmedDisabledConfirm)
        sheet += u"QPushButton[role=\"confirm\"]:disabled { background: %1; color: %2; }"_s.arg(
            border, cssColor(palette.mutedText()));
    if (options.dangerButton)
        sheet += u"QPushButton[role=\"danger\"] { background: #e74c3c; color: white; border: none; }"_s;
    // The chip's radius is half its minimum height, 17 of 34, which rounds its ends; change the
    // two together.
    sheet += u"QPushButton[role=\"decline\"] { background: transparent; color: %1; border: 1px solid %2; }"
             u"QPushButton[role=\"chip\"] { background: transparent; color: %1; border: 1px solid %2;"
             u" border-radius: 17px; min-height: 34px; padding: 0 %3px; }"_s.arg(text, cssColor(controlEdge(palette)),
                                                                              QString::number(options.chipPadding));
    if (options.checkedChip) {
        const QString chip = cssColor(*options.checkedChip);
        sheet += u"QPushButton[role=\"chip\"]:checked { background: %1; color: #111314; border: 1px solid %1; }"_s.arg(
            chip);
    } else {
        sheet += u"QPushButton[role=\"chip\"]:checked { background: %1; color: %2; border: 1px solid %1; }"_s.arg(
            confirmBackground, confirmText);
    }
    return sheet;
}

QPushButton *dialogButton(const QString &name, const char *role, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Set before the button is first shown: Qt does not match the sheet's role selectors again
    // when a property changes later, unless the button is polished anew.
    button->setProperty("role", QString::fromLatin1(role));
    button->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then press one.
    button->setAutoDefault(false);
    return button;
}

QLabel *wrappedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setLabelStyle(*label, font, color);
    return label;
}

} // namespace velnora
