/*
 * Builds the light and dark themes as plain values and turns them into a palette, a style sheet
 * and fonts for the application, a widget subtree or a label. Applying a theme to the application
 * also installs the event filters for cursors and tooltips. Applying one to a subtree leaves a
 * dynamic property on its root, and around() climbs the parents to find it, which is how a tooltip
 * gets the colours of the page it belongs to. The tooltip filter is installed only by the
 * application-wide call, so subtrees rely on that call too.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_fonts.h"
#include "core/widgets/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace velnora {

namespace {

// Leaves out the alpha channel, so a translucent colour has to go through rgba() instead.
QString hex(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Alpha is written as a fraction with two decimals: the light primary at 0.55 becomes "rgba(73,
// 102, 243, 0.55)".
QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

// Set by apply(QWidget &) on the root of a subtree shown in a theme of its own.
constexpr char darkThemeProperty[] = "appThemeDark";

// Gives buttons, check boxes and column headings the hand cursor when they are first polished.
class PointerCursorFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
                // Qt sets this attribute when a widget is given a cursor of its own, and such a
                // cursor is kept.
                if (!button->testAttribute(Qt::WA_SetCursor))
                    button->setCursor(Qt::PointingHandCursor);
            } else if (auto *header = qobject_cast<QHeaderView *>(watched)) {
                // Clickability is read at polish time, so a header made clickable afterwards keeps
                // its cursor. The cursor goes on the viewport because that child widget covers the
                // sections and receives the mouse.
                if (header->sectionsClickable())
                    header->viewport()->setCursor(Qt::PointingHandCursor);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Gives every tooltip the theme's tooltip colours through a style sheet of its own: a tooltip is
// a window of the widget it explains and would otherwise take the colours of whatever style
// sheets that widget and its parents carry (a transparent label, a pale page). The theme is the
// one the explained widget is shown in. The toolkit replaces the tooltip's style sheet each time it
// places the tooltip (a style change, before it sizes the tooltip), so the sheet is given again
// then, not only when the tooltip is first polished.
class ToolTipStyleFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // QTipLabel is a private Qt class with no public header, so it is recognised by class name
        // and handled as a plain QWidget.
        if ((type == QEvent::Polish || type == QEvent::StyleChange) && watched->inherits("QTipLabel")) {
            auto *tip = static_cast<QWidget *>(watched);
            const AppTheme theme = AppTheme::around(tip->parentWidget());
            QPalette colours = tip->palette();
            // Both the tooltip roles and the general window roles are set, so the colours hold
            // whichever pair the drawing code reads.
            for (QPalette::ColorRole role : {QPalette::ToolTipBase, QPalette::Window})
                colours.setColor(role, theme.toolTipBackground());
            for (QPalette::ColorRole role : {QPalette::ToolTipText, QPalette::WindowText})
                colours.setColor(role, theme.toolTipText());
            // Compared first so that an unchanged palette does not send another round of change
            // events to the tooltip.
            if (tip->palette() != colours)
                tip->setPalette(colours);
            // Only when it differs: setting the sheet sends the next style change.
            if (const QString sheet = theme.toolTipStyleSheet(); tip->styleSheet() != sheet)
                tip->setStyleSheet(sheet);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Fusion without focus frames of its own: the panel's ring marks the focus (KeyboardFocus), and
// Fusion's frame, a tight box drawn over a button's label, covered its text.
class RinglessFusionStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Only the focus frame is dropped; every other primitive goes on to the wrapped style.
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

// Covers what a QFont can hold. Colour and line height are not font attributes, so
// applyTextStyle() deals with them.
QFont TextStyle::font() const
{
    QFont f(AppFonts::textFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    // Absolute spacing is in pixels, so the headline's -0.6 draws its letters slightly closer
    // together.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

AppTheme AppTheme::light()
{
    AppTheme t;
    t.isDark = false;
    t.seed = QColor(0x49, 0x66, 0xF3);
    t.primary = t.seed;
    t.onPrimary = Qt::white;
    t.primaryContainer = QColor(0xE8, 0xEC, 0xFE);
    t.pageBackground = QColor(0xF4, 0xF6, 0xFA);
    t.surface = Qt::white;
    t.divider = QColor(0xE4, 0xE8, 0xF0);
    t.outline = QColor(0xDD, 0xE3, 0xEC);
    t.inputFill = QColor(0xF8, 0xFA, 0xFC);
    t.hint = QColor(0x98, 0xA2, 0xB3);
    t.error = QColor(0xD9, 0x2D, 0x20);
    t.errorContainer = QColor(0xFE, 0xF3, 0xF2);
    t.iconColor = QColor(0x66, 0x70, 0x85);
    t.mutedText = QColor(0x66, 0x70, 0x85);
    t.headline = {QColor(0x11, 0x1C, 0x33), 30, QFont::ExtraBold, -0.6, 0};
    t.title = {QColor(0x11, 0x1C, 0x33), 16, QFont::Bold, 0, 0};
    t.body = {QColor(0x66, 0x70, 0x85), 14, QFont::Normal, 0, 1.5};
    return t;
}

AppTheme AppTheme::dark()
{
    // Starting from the light theme means that whatever is not assigned below is shared: the seed
    // colour and the sizes, weights and spacing of the three text styles. A colour added to
    // light() therefore shows up unchanged here until it gets a dark value.
    AppTheme t = light();
    t.isDark = true;
    t.primary = QColor(0x8F, 0xA2, 0xFF);
    t.onPrimary = QColor(0x0A, 0x1A, 0x66);
    t.primaryContainer = QColor(0x2A, 0x33, 0x66);
    t.pageBackground = QColor(0x1F, 0x1F, 0x1F);
    t.surface = QColor(0x14, 0x14, 0x14);
    t.divider = QColor(0x33, 0x33, 0x33);
    t.outline = QColor(0x33, 0x33, 0x33);
    t.inputFill = QColor(0x20, 0x20, 0x20);
    t.hint = QColor(0xE7, 0xEB, 0xEE);
    t.error = QColor(0xFF, 0xB4, 0xAB);
    t.errorContainer = QColor(0x93, 0x00, 0x0A);
    t.iconColor = Qt::white;
    t.mutedText = Qt::white;
    t.headline.color = Qt::white;
    t.title.color = Qt::white;
    t.body.color = Qt::white;
    return t;
}

QFont AppTheme::font() const
{
    QFont f(AppFonts::textFamily());
    f.setPixelSize(14);
    return f;
}

QPalette AppTheme::palette() const
{
    QPalette p;
    // The light theme takes its general text colour from the headline style, so changing that
    // style also changes the text of ordinary widgets.
    const QColor text = isDark ? QColor(Qt::white) : headline.color;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, isDark ? inputFill : QColor(Qt::white));
    p.setColor(QPalette::AlternateBase, isDark ? QColor(0x26, 0x26, 0x26) : inputFill);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, hint);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, error);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::ToolTipBase, toolTipBackground());
    p.setColor(QPalette::ToolTipText, toolTipText());
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::Light, isDark ? QColor(0x3A, 0x3A, 0x3A) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, isDark ? QColor(0x2C, 0x2C, 0x2C) : QColor(0xEE, 0xF1, 0xF6));
    p.setColor(QPalette::Mid, divider);
    p.setColor(QPalette::Dark, isDark ? QColor(0x0A, 0x0A, 0x0A) : QColor(0xB8, 0xC0, 0xCC));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Setting a role without naming a group fills the active, inactive and disabled groups
    // together. These disabled colours must therefore come after the general ones, which would
    // otherwise overwrite them.
    const QColor disabledText = isDark ? QColor(0x80, 0x80, 0x80) : QColor(0xA0, 0xA8, 0xB8);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

// Focused inputs swap a 1px border for a 2px one and give up one pixel of padding on each side.
// Vertically 1 + 16 equals 2 + 15, so the text does not shift when focus arrives. Any change to a
// border width here needs the matching change in padding.
QString AppTheme::styleSheet() const
{
    const QString text = isDark ? QStringLiteral("#FFFFFF") : hex(headline.color);
    // QColor::darker() divides the brightness by the percentage. The light primary has a
    // brightness of 243, which falls to about 206 when pressed and about 225 when hovered.
    const QColor pressed = primary.darker(118);
    const QColor hovered = primary.darker(108);
    // A copy is faded so that the primary colour itself stays opaque. It is written with rgba()
    // below, since hex() would lose the alpha.
    QColor disabledFill = primary;
    disabledFill.setAlphaF(0.55);
    // Placeholders are filled in two passes: the first arg() call takes the nine lowest numbers,
    // %1 to %9, and the second takes %10 to %14. The arguments must stay in number order, and a
    // new placeholder needs its value at the matching position.
    QString sheet = QStringLiteral(R"(
QWidget[surface="page"] { background: %1; }
QWidget[surface="card"] { background: %2; border: 1px solid %3; border-radius: 20px; }
QDialog { background: %2; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QLineEdit {
    background: %4; color: %5; border: 1px solid %6; border-radius: 12px;
    padding: 16px 15px; selection-background-color: %7; selection-color: %8;
}
QLineEdit:focus { border: 2px solid %7; padding: 15px 14px; }
QLineEdit[invalid="true"] { border: 1px solid %9; padding: 16px 15px; }
QLineEdit[invalid="true"]:focus { border: 2px solid %9; padding: 15px 14px; }
QPushButton[variant="filled"] {
    background: %7; color: %8; border: none; border-radius: 12px;
    min-height: 54px; padding: 0 22px; font-size: 15px; font-weight: 700;
}
QPushButton[variant="filled"]:hover { background: %10; }
QPushButton[variant="filled"]:pressed { background: %11; }
QPushButton[variant="filled"]:disabled { background: %12; color: %8; }
QPushButton[variant="text"] {
    background: transparent; color: %7; border: none; border-radius: 12px;
    min-height: 44px; padding: 0 18px; font-size: 15px; font-weight: 700;
}
QPushButton[variant="text"]:hover { background: %13; }
QPushButton[variant="outlined"] {
    background: transparent; color: %7; border: 1px solid %6; border-radius: 12px;
    min-height: 44px; padding: 0 18px; font-size: 15px; font-weight: 700;
}
QPushButton[variant="outlined"]:hover { background: %13; }
%14
)")
                        .arg(hex(pageBackground), hex(surface), hex(divider), hex(inputFill), text, hex(outline),
                             hex(primary), hex(onPrimary), hex(error))
                        .arg(hex(hovered), hex(pressed), rgba(disabledFill), hex(primaryContainer),
                             QStringLiteral("QToolTip { %1 }").arg(toolTipRules()));
    return sheet;
}

QColor AppTheme::toolTipBackground() const
{
    return isDark ? QColor(0xE7, 0xEB, 0xEE) : QColor(0x1D, 0x29, 0x39);
}

QColor AppTheme::toolTipText() const
{
    return isDark ? QColor(0x14, 0x14, 0x14) : QColor(Qt::white);
}

// Shared by the QToolTip rule of the application's sheet and by the sheet the tooltip filter sets.
// On the light theme darker(100) changes nothing, so the border merges with the box; on the dark
// theme 125 lowers the brightness from 238 to about 190 and gives a visible edge.
QString AppTheme::toolTipRules() const
{
    // Square corners: a tooltip window has no transparent background to round into.
    return QStringLiteral("background: %1; color: %2; border: 1px solid %3; padding: 5px 7px; font-size: 13px;")
        .arg(hex(toolTipBackground()), hex(toolTipText()), hex(toolTipBackground().darker(isDark ? 125 : 100)));
}

QString AppTheme::toolTipStyleSheet() const
{
    // Without a selector, as the style sheets of labels are, so that it outweighs theirs.
    return toolTipRules();
}

// May be called again to switch theme: style, palette, font and sheet are replaced, while the
// filters stay from the first call.
void AppTheme::apply(QApplication &application) const
{
    AppFonts::ensureLoaded();
    // The proxy takes ownership of the Fusion style and the application takes ownership of the
    // proxy. If Fusion cannot be created, the current style stays.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(new RinglessFusionStyle(fusion));
    application.setPalette(palette());
    application.setFont(font());
    application.setStyleSheet(styleSheet());
    // The static pointer guards both filters, which would otherwise pile up with each theme
    // change. Neither holds a theme: the tooltip filter looks it up for each event, so it follows
    // later switches without being replaced.
    static PointerCursorFilter *filter = nullptr;
    if (!filter) {
        filter = new PointerCursorFilter(&application);
        application.installEventFilter(filter);
        application.installEventFilter(new ToolTipStyleFilter(&application));
    }
    KeyboardFocus::install();
    // QToolTip keeps a palette of its own, separate from the application's.
    QToolTip::setPalette(palette());
}

// Leaves the application's style and font alone. The property is set before the sheet, so style
// events sent while the sheet is applied already find the new theme through around().
void AppTheme::apply(QWidget &widget) const
{
    AppFonts::ensureLoaded();
    KeyboardFocus::install();
    widget.setProperty(darkThemeProperty, isDark);
    widget.setPalette(palette());
    widget.setStyleSheet(styleSheet());
}

// The search begins at the widget itself and takes the nearest marked ancestor, so a themed page
// inside another themed page wins. A null widget goes straight to the application's theme.
AppTheme AppTheme::around(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        // A missing property gives an invalid variant, which tells "never marked" apart from a
        // stored false, meaning light.
        if (const QVariant shown = widget->property(darkThemeProperty); shown.isValid())
            return shown.toBool() ? dark() : light();
    }
    // The application's theme is not stored, so it is inferred from the window colour. The two
    // page backgrounds have a lightness of about 0.97 and 0.12, far from the 0.5 limit on either
    // side; a new background must stay on its own side.
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? dark() : light();
}

// The label's text has to be set beforehand, because a line height is applied by wrapping the text
// present at the time of the call.
void AppTheme::applyTextStyle(QLabel &label, const TextStyle &style)
{
    const QFont font = style.font();
    label.setFont(font);
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Text, style.color);
    label.setPalette(p);
    // Line height as a multiple of the size; only taller than the font's own spacing needs rich text.
    if (style.lineHeight <= 0)
        return;
    // The percentage is relative to the font's natural spacing, not to its pixel size. With 21
    // pixels wanted and a natural spacing of 18, the result is 117%.
    const qreal natural = QFontMetricsF(font).lineSpacing();
    const qreal wanted = style.lineHeight * style.pixelSize;
    const QString plain = label.text();
    // Half a pixel of tolerance avoids rich text for a difference nobody would see. Text that
    // already looks like markup is left as it is, since escaping it would show its tags.
    if (wanted <= natural + 0.5 || Qt::mightBeRichText(plain))
        return;
    label.setTextFormat(Qt::RichText);
    // Escaping keeps characters such as < and & literal. The text is inserted last, so a "%1"
    // inside it is not taken for a placeholder.
    label.setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                      .arg(qRound(wanted / natural * 100))
                      .arg(plain.toHtmlEscaped()));
}

// Style sheet rules that match on a property are not evaluated again when it changes, so the
// widget is unpolished and polished by hand. An equal value returns early and spares that work.
void AppTheme::setStyleHook(QWidget &widget, const char *property, const QVariant &value)
{
    if (widget.property(property) == value)
        return;
    widget.setProperty(property, value);
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
    widget.update();
}

} // namespace velnora
