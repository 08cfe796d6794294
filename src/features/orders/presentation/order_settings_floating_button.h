#pragma once

#include "core/theme/panel_palette.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace velnora {

class OrderAutomationController;

// The round-cornered settings button over the active orders page, with the red badge of the
// unseen orders over its top right corner. The widget is larger than the 48-pixel button, so
// the badge and the shadow fit; only the button takes clicks. It repaints on every
// notification of the controller.
class OrderSettingsFloatingButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int buttonSize = 48;
    static constexpr int margin = 12; // room for the badge and the shadow around the button

    OrderSettingsFloatingButton(const PanelPalette &palette, OrderAutomationController &controller,
                                std::function<void()> onPressed, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette);
    const PanelPalette &panelPalette() const { return palette_; }

    // The button's place inside the widget.
    QRect buttonRect() const { return QRect(margin, margin, buttonSize, buttonSize); }
    // The badge's text: the unseen count, "99+" above 99, empty without unseen orders.
    QString badgeText() const;
    static QString badgeText(int unseenCount);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    PanelPalette palette_;
    QPointer<OrderAutomationController> controller_;
    std::function<void()> onPressed_;
};

} // namespace velnora
