/*
 * Builds a one-line search box whose colours come from a palette and whose text is handed out
 * ready for matching. The constructor sets up the fixed parts and ends in setPanelPalette, which
 * can run again later because it replaces only colours. query() folds the typed text just as
 * matchesSearch folds the text it is compared with.
 */
#include "core/widgets/search_field.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/table_helpers.h"

#include <QAction>
#include <QWidget>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {
constexpr char32_t searchSymbol = 0xe8b6;
}

SearchField::SearchField(const QString &hint, const PanelPalette &palette, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(hint);
    setClearButtonEnabled(false);
    setMinimumHeight(42);
    setFont(panelFont(14, QFont::Normal));
    // Named by its hint for assistive technology, as the eye reads it.
    QString name = hint.trimmed();
    // Drops trailing dots one at a time, so "Ara..." becomes "Ara"; a hint made of dots alone
    // leaves an empty name.
    while (name.endsWith(u'.') || name.endsWith(u'…'))
        name.chop(1);
    setAccessibleName(name);
    // Must come before nameFieldButton, which finds the button through the action, and before
    // setPanelPalette, which dereferences icon_.
    icon_ = addAction(QIcon(), QLineEdit::LeadingPosition);
    nameFieldButton(*this, *icon_, u"Ara"_s);
    // The icon is a button to the toolkit: it takes the user into the field.
    connect(icon_, &QAction::triggered, this, [this] { setFocus(Qt::OtherFocusReason); });
    setPanelPalette(palette);
}

void SearchField::setPanelPalette(const PanelPalette &palette)
{
    icon_->setIcon(IconFont::materialIcon(searchSymbol, palette.mutedText()));
    setStyleSheet(u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                  u" padding: 0 10px 0 4px; selection-background-color: %4; }"
                  u"QLineEdit:focus { border: 1px solid %5; }"_s.arg(
                      cssColor(palette.surface()), cssColor(palette.text()), cssColor(palette.border()),
                      cssColor(palette.hover()), cssColor(palette.accent())));
    // The parameter hides QWidget::palette(), hence this->.
    QPalette colours = this->palette();
    colours.setColor(QPalette::PlaceholderText, palette.hint());
    setPalette(colours);
}

void nameFieldButton(QLineEdit &field, QAction &action, const QString &name)
{
    // The field itself is among the action's associated objects; skipping it keeps the field's own
    // accessible name.
    for (QObject *shown : action.associatedObjects()) {
        if (auto *button = qobject_cast<QWidget *>(shown); button && button != &field)
            button->setAccessibleName(name);
    }
}

QString SearchField::query() const
{
    return searchFolded(text().trimmed());
}

} // namespace velnora
