#include "core/widgets/search_field.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"

#include <QAction>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {
constexpr char32_t searchSymbol = 0xe8b6;
}

SearchField::SearchField(const PanelPalette &palette, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(u"Ara..."_s);
    setFixedHeight(defaultHeight);
    setFont(panelFont(14, QFont::Normal));
    setClearButtonEnabled(false);
    symbol_ = addAction(QIcon(), QLineEdit::LeadingPosition);
    setPanelPalette(palette);
}

void SearchField::setPanelPalette(const PanelPalette &palette)
{
    symbol_->setIcon(IconFont::materialIcon(searchSymbol, palette.mutedText()));
    setStyleSheet(u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 0 10px; }"
                  u"QLineEdit:focus { border: 1px solid %4; }"_s.arg(cssColor(palette.surface()), cssColor(palette.text()),
                                                                     cssColor(palette.border()),
                                                                     cssColor(palette.accent())));
    QPalette colors = this->palette();
    colors.setColor(QPalette::PlaceholderText, palette.hint());
    colors.setColor(QPalette::Text, palette.text());
    setPalette(colors);
}

} // namespace velnora
