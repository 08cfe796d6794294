#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QLabel;
class QWidget;

namespace velnora {

// One text style of the theme: colour, size, weight, letter spacing and line height (a factor; 0
// keeps the font's own).
struct TextStyle {
    QColor color;
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    qreal letterSpacing = 0;
    qreal lineHeight = 0;

    QFont font() const;
};

// The panel's two themes: a palette and an application style sheet over the Fusion style, with
// "Poppins" as the font. Style sheet hooks, by dynamic property:
//   QPushButton[variant="filled"|"text"|"outlined"], QLineEdit[invalid="true"],
//   QWidget[surface="page"|"card"] (page background, white card).
// Both themes are built afresh on every read.
class AppTheme {
public:
    static AppTheme light();
    static AppTheme dark();

    bool isDark = false;

    QColor seed;              // #4966F3
    QColor primary;           // filled buttons, focus outline, check boxes
    QColor onPrimary;
    QColor primaryContainer;  // pale tint of the primary colour
    QColor pageBackground;
    QColor surface;           // cards and dialogs
    QColor divider;
    QColor outline;           // outline of text inputs
    QColor inputFill;
    QColor hint;
    QColor error;
    QColor errorContainer;    // pale ground of error banners
    QColor iconColor;
    QColor mutedText;

    TextStyle headline;   // page titles, size 30 weight 800
    TextStyle title;      // size 16 weight 700
    TextStyle body;       // size 14, line height 1.5

    QFont font() const;           // the base font, Poppins 14
    QPalette palette() const;
    QString styleSheet() const;

    // Tooltips: one style in each theme (a dark box with white text on the light theme, a pale
    // box with dark text on the dark one), given to every tooltip by apply(QApplication &).
    QColor toolTipBackground() const;
    QColor toolTipText() const;
    QString toolTipStyleSheet() const;

    // Applies the theme to the whole application: Fusion style, fonts loaded, palette, base font,
    // style sheet, the hand cursor over buttons, check boxes and column headings, and the tooltip
    // style of the theme the explained widget shows.
    void apply(QApplication &application) const;
    // Applies the palette and the style sheet to one subtree (a page that switches theme); the
    // tooltips of its widgets take this theme's tooltip style.
    void apply(QWidget &widget) const;

    // The theme `widget` is shown in: the one applied to it or its nearest parent that was given
    // one, else the application's. (Palettes cannot tell: under a style sheet every widget's
    // palette is the application's with the sheet's colours.)
    static AppTheme around(const QWidget *widget);

    // Sets a label's font and colour from a text style (line height through rich text).
    static void applyTextStyle(QLabel &label, const TextStyle &style);
    // Marks a widget for one of the style sheet's property hooks and refreshes its style.
    static void setStyleHook(QWidget &widget, const char *property, const QVariant &value);

private:
    QString toolTipRules() const;
};

} // namespace velnora
