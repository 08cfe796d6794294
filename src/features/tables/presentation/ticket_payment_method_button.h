#pragma once

#include "core/theme/panel_palette.h"
#include "features/tables/domain/payment_types.h"

#include <QAbstractButton>
#include <QRectF>
#include <QStringList>

class QVariantAnimation;

namespace velnora {

// One payment type of the payment dialog: a 136 x 72 tile with the type's coloured badge and its
// label; a change of selection fades in 150 ms; the focus is marked by a line in the text colour
// inside the edge. Keyed "paymentMethod-" + the type's code.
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

    // Where the label stands: beside the badge, clear of the tile's border and its check mark.
    static QRectF labelRect() { return QRectF(64, 14, tileWidth - 64 - labelEndMargin, tileHeight - 28); }
    static constexpr int labelEndMargin = 8;
    static constexpr qreal largestLabelSize = 12;
    static constexpr qreal smallestLabelSize = 9;
    // How a label is drawn `width` wide: at most two lines, broken at spaces, at the largest size
    // from 12 down to 9 pixels at which every word fits; failing that, a word too long for a line
    // is also broken before an inner capital ("Metropol" "Card"); `cut` when even that does not fit.
    struct LabelFit {
        qreal pixelSize = largestLabelSize;
        QStringList lines;
        bool cut = false;
    };
    static LabelFit fitLabel(const QString &text, qreal width, qreal largest = largestLabelSize);
    // The one size every tile's label is drawn at: the largest at which each payment type's label
    // fits its tile whole.
    static qreal sharedLabelSize();
    // How this tile draws its label.
    LabelFit labelFit() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaymentMethodOption option_;
    PanelPalette palette_;
    bool selected_ = false;
    qreal progress_ = 0; // 0 unselected .. 1 selected
    QVariantAnimation *animation_;
    static constexpr qreal focusMarkInset = 5;
    static constexpr qreal focusMarkWidth = 2;
};

} // namespace velnora
