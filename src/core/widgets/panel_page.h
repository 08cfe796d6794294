#pragma once

#include "core/theme/panel_palette.h"

#include <QWidget>

namespace velnora {

// A page of the dashboard's content area. The dashboard builds it with the palette of the moment
// and, on a theme change, only calls setPanelPalette: the page is never built anew for a new
// palette, so whatever the user typed, chose, opened or scrolled stays as it was.
class PanelPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Recolours every widget of the page in place; changes nothing else.
    virtual void setPanelPalette(const PanelPalette &palette) = 0;
};

} // namespace velnora
