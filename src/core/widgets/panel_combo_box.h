#pragma once

#include "core/theme/panel_palette.h"

#include <QComboBox>

class QStyleOptionComboBox;

namespace velnora {

// Paints `box` as QComboBox does, with its current text cut with an ellipsis where it does not
// fit the text area. For a drop-down's paintEvent, with the option it has initialised.
void paintComboBoxElided(QComboBox &box, QStyleOptionComboBox option);

// Lets `box` take the width its layout gives it instead of asking for its longest item's, since
// its text is cut with an ellipsis where it does not fit.
void sizeComboBoxByItsField(QComboBox &box);

// A drop-down of the panel: a chevron of the icon font in place of the toolkit's arrow, and its
// open list in the palette's colours. The box itself is styled by the caller's style sheet, which
// adds panelComboBoxRules() for the arrow and the list.
class PanelComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PanelComboBox(const PanelPalette &palette, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette);
    const PanelPalette &panelPalette() const { return palette_; }

    // Style sheet rules for every QComboBox under the sheet: no raw arrow, room for the chevron,
    // and the open list (with its frame) on the palette's surface.
    static QString panelComboBoxRules(const PanelPalette &palette);

    // The list's frame is a window of its own: it takes its colours from here, not from the page.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelPalette palette_;
    QString rowsRule_; // the current row's rule, last added to the drop-down's own sheet
};

} // namespace velnora
