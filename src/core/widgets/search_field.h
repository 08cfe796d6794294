#pragma once

#include "core/theme/panel_palette.h"

#include <QLineEdit>

namespace velnora {

// The list pages' search field: a search icon in front of the text, the hint, the palette's
// colours. Recolouring keeps the text and the cursor.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    SearchField(const QString &hint, const PanelPalette &palette, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette);

    // The text trimmed and passed through searchFolded, as the pages match it (matchesSearch).
    QString query() const;

private:
    QAction *icon_ = nullptr;
};

// Names the button that `action` puts inside `field` (an icon, a clear button) for assistive
// technology; the toolkit gives it no name of its own.
void nameFieldButton(QLineEdit &field, QAction &action, const QString &name);

} // namespace velnora
