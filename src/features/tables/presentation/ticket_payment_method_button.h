#pragma once

#include "core/theme/panel_palette.h"
#include "features/tables/domain/payment_types.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace velnora {

// One payment type of the payment dialog: a 136 x 72 tile with the type's coloured badge and its
// label; a change of selection fades in 150 ms. Keyed "paymentMethod-" + the type's code.
class PaymentMethodButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tileWidth = 136;
    static constexpr int tileHeight = 72;

    PaymentMethodButton(const PaymentMethodOption &option, const PanelPalette &palette, QWidget *parent = nullptr);

    const PaymentMethodOption &option() const { return option_; }
    bool isSelected() const { return selected_; }
    // Animated unless `animate` is false.
    void setSelected(bool selected, bool animate = true);

    QSize sizeHint() const override { return {tileWidth, tileHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaymentMethodOption option_;
    PanelPalette palette_;
    bool selected_ = false;
    qreal progress_ = 0; // 0 unselected .. 1 selected
    QVariantAnimation *animation_;
};

} // namespace velnora
