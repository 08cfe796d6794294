/*
 * Slides a panel in and out over its host and dims the rest in step with it. The single value
 * offset_ drives both the panel's position and the scrim's strength; the animation writes it
 * through the panelOffset property. open() and close() set open_ first, then settle the focus and
 * call slideTo(), and finishSlide() reads open_ to decide whether the drawer stays or hides. A
 * slide may be reversed midway, as the next one starts from the current offset.
 */
#include "drawer.h"

#include "keyboard_focus.h"
#include "modal_overlay.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace velnora {

// The host must not be null: its events are filtered from here on, so that the drawer can follow
// its size.
Drawer::Drawer(QWidget *host, std::chrono::milliseconds slideDuration)
    : QWidget(host), host_(host), panel_(new QWidget(this)), animation_(new QPropertyAnimation(this, "panelOffset", this)),
      slideDuration_(slideDuration)
{
    setObjectName(QStringLiteral("drawer"));
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::setRingless(this);
    panel_->setObjectName(QStringLiteral("drawerPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground, true);
    panel_->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setElevation(defaultElevation);
    setPanelColor(Qt::white);

    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QPropertyAnimation::finished, this, &Drawer::finishSlide);
    host_->installEventFilter(this);
    hide();
}

void Drawer::setContent(QWidget *content)
{
    // Handing in the current content again must stop here, or the delete below would destroy the
    // very widget being set.
    if (content_ == content)
        return;
    delete content_;
    content_ = content;
    if (content) {
        content->setParent(panel_);
        panel_->layout()->addWidget(content);
        content->show();
    }
}

void Drawer::setPanelWidth(int width)
{
    // A fully open panel stays fully open: at 304 of 304, a new width of 400 moves the offset to
    // 400. Otherwise the offset is only cut to fit, so 200 stays 200 at width 400 and becomes 150
    // at width 150.
    const bool wasFullyOpen = open_ && offset_ == panelWidth_;
    panelWidth_ = width;
    if (wasFullyOpen)
        offset_ = width;
    offset_ = std::min(offset_, width);
    layoutPanel();
}

void Drawer::setPanelColor(const QColor &color)
{
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, color);
    panel_->setPalette(palette);
}

void Drawer::setElevation(int elevation)
{
    // The panel owns its effect, and setting another one or null deletes the old. An elevation of
    // 16 gives a blur of 32 and a shift of 4 to the right.
    if (elevation <= 0) {
        panel_->setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = new QGraphicsDropShadowEffect(panel_);
    shadow->setBlurRadius(elevation * 2);
    shadow->setOffset(elevation / 4.0, 0);
    shadow->setColor(QColor(0, 0, 0, 90));
    panel_->setGraphicsEffect(shadow);
}

void Drawer::setScrimColor(const QColor &color)
{
    scrimColor_ = color;
    update();
}

void Drawer::setPanelOffset(int offset)
{
    offset_ = std::clamp(offset, 0, panelWidth_);
    layoutPanel();
    update();
}

void Drawer::open()
{
    if (open_)
        return;
    open_ = true;
    QWidget *focused = QApplication::focusWidget();
    // When the drawer is reopened while sliding out, the focus may already be inside; that is no
    // place to go back to, so nothing is remembered.
    focusBefore_ = focused && !isInside(focused) ? focused : nullptr;
    // Escape that no widget of the window took closes the drawer too: the focus may be nowhere
    // once the widget holding it in the panel was replaced.
    window()->installEventFilter(this);
    // Host resizes are followed only while the drawer is visible, so the size is taken afresh
    // here. show() has to come before slideTo(), which jumps straight to the end for a hidden
    // drawer.
    setGeometry(host_->rect());
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    slideTo(panelWidth_);
}

void Drawer::close()
{
    if (!open_)
        return;
    open_ = false;
    // The focus goes back where it stood before the drawer opened, never on to the next field
    // as hiding the drawer would move it.
    QWidget *focused = QApplication::focusWidget();
    // A focus that has meanwhile moved outside the drawer is left where it is.
    if (!focused || isInside(focused)) {
        if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
            focusBefore_->setFocus(Qt::OtherFocusReason);
        else if (focused)
            focused->clearFocus();
    }
    focusBefore_ = nullptr;
    slideTo(0);
}

bool Drawer::isInside(const QWidget *widget) const
{
    return widget == this || isAncestorOf(widget);
}

void Drawer::slideTo(int target)
{
    // Stopping a slide midway does not emit finished(), so the interrupted slide reports neither
    // opened() nor closed().
    animation_->stop();
    if (slideDuration_.count() <= 0 || !isVisible()) {
        setPanelOffset(target);
        finishSlide();
        return;
    }
    // The time shrinks with the distance left, keeping the pace: with 250 ms and a width of 304,
    // the last 152 pixels take 125 ms. The max() avoids dividing by zero.
    animation_->setDuration(int(slideDuration_.count() * std::abs(target - offset_) / std::max(1, panelWidth_)));
    animation_->setStartValue(offset_);
    animation_->setEndValue(target);
    animation_->start();
}

void Drawer::finishSlide()
{
    if (open_) {
        emit opened();
    } else {
        hide();
        emit closed();
    }
}

void Drawer::resizeEvent(QResizeEvent *)
{
    layoutPanel();
}

void Drawer::layoutPanel()
{
    // The panel is moved, not resized: at width 304, offset 0 puts its left edge at -304, just out
    // of sight, and offset 304 puts it at 0.
    panel_->setGeometry(offset_ - panelWidth_, 0, panelWidth_, height());
}

// Watches the window for Escape and the host for resizes. The window's filter stays installed
// after a close, so open_ is tested to let Escape through then.
bool Drawer::eventFilter(QObject *watched, QEvent *event)
{
    // An overlay open over the drawer keeps its Escape.
    if (open_ && watched == window() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !ModalOverlay::topmost(host_)) {
        close();
        event->accept();
        return true;
    }
    if (watched == host_ && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(host_->rect());
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void Drawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor scrim = scrimColor_;
    // The scrim fades with the panel: halfway in, an alpha of 138 is drawn as about 69.
    scrim.setAlphaF(scrimColor_.alphaF() * offset_ / std::max(1, panelWidth_));
    painter.fillRect(rect(), scrim);
}

void Drawer::mousePressEvent(QMouseEvent *event)
{
    // Presses the panel's widgets leave unhandled arrive here too, hence the test. Both kinds are
    // accepted so that they do not reach the host beneath.
    if (!panel_->geometry().contains(event->position().toPoint()))
        close();
    event->accept();
}

void Drawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velnora
