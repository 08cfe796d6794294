/*
 * A fixed-size button painted wholly by hand: shadow, rounded box, icon and the red badge with the
 * unseen count. The controller's changed signal sets the enabled state and asks for a repaint;
 * paintEvent() then fetches the badge text afresh, so no count is stored here. A click inside the
 * 48-pixel box runs the callback given to the constructor, while the room around the box takes no
 * clicks.
 */
#include "features/orders/presentation/order_settings_floating_button.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/keyboard_focus.h"
#include "features/orders/services/order_automation_controller.h"

#include <QPainter>
#include <QPainterPath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t settingsSymbol = 0xe8b8; // settings
constexpr QRgb badgeRed = 0xFFE03131;
constexpr qreal cornerRadius = 11;
constexpr int badgeHeight = 20;
constexpr int badgeOverhang = 7; // how far the badge stands out over the button's corner
constexpr int badgeLimit = 99;

} // namespace

OrderSettingsFloatingButton::OrderSettingsFloatingButton(const PanelPalette &palette,
                                                         OrderAutomationController &controller,
                                                         std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), palette_(palette), controller_(&controller), onPressed_(std::move(onPressed))
{
    setObjectName(u"orderSettingsButton"_s);
    setToolTip(u"Sipariş ayarları"_s);
    setAccessibleName(u"Sipariş ayarları"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // The ring follows the button, not the room kept around it, whose foot other bars may cover.
    KeyboardFocus::setOutline(this, QMargins(margin, margin, margin, margin), cornerRadius);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button made without a callback does nothing
        // here.
        if (onPressed_)
            onPressed_();
    });
    // The dialog opens only on the stored settings.
    setEnabled(controller.isLoaded());
    connect(&controller, &OrderAutomationController::changed, this, [this] {
        setEnabled(controller_ && controller_->isLoaded());
        // setEnabled() brings a repaint only when the state flips; the unseen count can change
        // without that.
        update();
    });
}

QSize OrderSettingsFloatingButton::sizeHint() const
{
    return {buttonSize + 2 * margin, buttonSize + 2 * margin};
}

void OrderSettingsFloatingButton::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    update();
}

QString OrderSettingsFloatingButton::badgeText(int unseenCount)
{
    if (unseenCount <= 0)
        return {};
    // 99 still shows as "99"; 100 is the first count to become "99+".
    return unseenCount > badgeLimit ? u"99+"_s : QString::number(unseenCount);
}

QString OrderSettingsFloatingButton::badgeText() const
{
    return controller_ ? badgeText(controller_->unseenOrderCount()) : QString();
}

bool OrderSettingsFloatingButton::hitButton(const QPoint &position) const
{
    return buttonRect().contains(position);
}

void OrderSettingsFloatingButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(buttonRect());

    // A soft shadow below the button.
    painter.setPen(Qt::NoPen);
    // The six boxes shrink by one pixel a side and overlap, so the faint black adds up towards the
    // button and fades outwards. The largest reaches 6 + 3 = 9 pixels below the box, within the
    // margin of 12.
    for (int step = 6; step >= 1; --step) {
        painter.setBrush(QColor(0, 0, 0, 7));
        const QRectF layer = box.adjusted(-step, -step + 3, step, step + 3);
        painter.drawRoundedRect(layer, cornerRadius + step, cornerRadius + step);
    }

    painter.setBrush(isDown() ? QColor(0xFFF1F3F5) : QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 64), 1));
    // The half-pixel inset puts the one-pixel border on whole pixels, which keeps its straight
    // edges sharp.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);

    const QPixmap icon = IconFont::materialPixmap(settingsSymbol, 24, QColor(0xFF2D3436));
    const QSizeF iconSize = icon.deviceIndependentSize();
    painter.drawPixmap(QPointF(box.center().x() - iconSize.width() / 2, box.center().y() - iconSize.height() / 2),
                       icon);

    const QString badge = badgeText();
    if (badge.isEmpty())
        return;
    const QFont font = panelFont(11, QFont::Bold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(badge);
    // A short text gives a circle: 7 pixels of text make 7 + 12 = 19, less than 20, so the width
    // is 20.
    const qreal width = std::max<qreal>(badgeHeight, textWidth + 12);
    // The right edge is fixed and the pill grows to the left: with the box from 12 to 60 it ends
    // at 67 of the widget's 72 pixels.
    const QRectF pill(box.right() + badgeOverhang - width, box.top() - badgeOverhang, width, badgeHeight);
    // The outline in the background tone sets the badge off the page behind it.
    painter.setPen(QPen(palette_.surface(), 2));
    painter.setBrush(QColor::fromRgba(badgeRed));
    painter.drawRoundedRect(pill, badgeHeight / 2.0, badgeHeight / 2.0);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

} // namespace velnora
