#pragma once

#include "core/theme/panel_palette.h"

#include <QLineEdit>

namespace velnora {

// The list pages' search field: the hint "Ara..." behind a search symbol, in the panel's colours.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int defaultHeight = 44;

    explicit SearchField(const PanelPalette &palette, QWidget *parent = nullptr);

    // Recolours in place; the text stays.
    void setPanelPalette(const PanelPalette &palette);

private:
    QAction *symbol_ = nullptr;
};

} // namespace velnora
