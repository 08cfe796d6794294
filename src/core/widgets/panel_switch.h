#pragma once

#include "core/theme/panel_palette.h"

#include <QAbstractButton>

class QPainter;

namespace velnora {

// A small on/off switch (46 × 26); the thumb turns green when on, and a disabled switch is faded.
class PanelSwitch : public QAbstractButton {
public:
    PanelSwitch(const PanelPalette &palette, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &painter) const;

    PanelPalette palette_;
};

} // namespace velnora
