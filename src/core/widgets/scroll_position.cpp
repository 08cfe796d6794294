#include "core/widgets/scroll_position.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace velnora {

namespace {

const char *const holdName = "scrollPositionHold";
const char *const followerName = "hoverFollowsList";
const char *const pendingName = "hoverRefreshPending";

// Holds one bar at a position while its list settles; a child of the bar, one per bar.
class PositionHold : public QObject {
public:
    PositionHold(QScrollBar *bar, int value) : QObject(bar), bar_(bar), value_(value)
    {
        setObjectName(QLatin1String(holdName));
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            if (!ended_)
                bar_->setValue(value_);
        });
        // The user's moves end the hold, and so does a move of the page's own (a value within
        // the range other than the kept one; a shrinking range only pushes the value to its end).
        connect(bar, &QScrollBar::actionTriggered, this, &PositionHold::end);
        connect(bar, &QScrollBar::sliderPressed, this, &PositionHold::end);
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (value != value_ && value != bar_->maximum() && value != bar_->minimum())
                end();
        });
        bar_->setValue(value_);
    }

private:
    void end()
    {
        ended_ = true;
        deleteLater();
    }

    QScrollBar *bar_;
    int value_;
    bool ended_ = false;
};

void holdBar(QScrollBar *bar, int value)
{
    if (!bar)
        return;
    // A newer rebuild's position wins over one still held.
    for (QObject *earlier : bar->findChildren<QObject *>(QLatin1String(holdName), Qt::FindDirectChildrenOnly))
        delete earlier;
    if (value > bar->minimum())
        new PositionHold(bar, value);
}

// Whenever the list moves or its content changes size, the hover goes to what is under the pointer.
void followPointer(QAbstractScrollArea *area)
{
    if (area->findChild<QObject *>(QLatin1String(followerName), Qt::FindDirectChildrenOnly))
        return;
    auto *follower = new QObject(area);
    follower->setObjectName(QLatin1String(followerName));
    const auto refresh = [area] { refreshHoverUnderPointer(area); };
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        QObject::connect(bar, &QScrollBar::valueChanged, follower, refresh);
        QObject::connect(bar, &QScrollBar::rangeChanged, follower, refresh);
    }
}

// Tells `window` of the pointer where it stands: a widget that shows the hover but no longer
// stands under the pointer gets the leave events Qt sends when the pointer goes (Qt sends them
// only along the widgets it last sent the pointer to), and the window gets a move of the pointer
// by nothing, for which Qt sends the enter events of what came under it.
void sendPointerWhereItStands(QWidget *window)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget() ||
        QWidget::mouseGrabber())
        return;
    QWindow *handle = window->windowHandle();
    if (!handle || !window->isVisible() || !window->underMouse())
        return;
    const QPoint global = QCursor::pos();
    const QPointF local = handle->mapFromGlobal(QPointF(global));
    if (!QRectF(QPointF(), QSizeF(handle->size())).contains(local))
        return;
    QWidget *under = window->childAt(window->mapFromGlobal(global));
    if (!under)
        under = window;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    QList<QPointer<QWidget>> strays;
    for (QWidget *widget : widgets) {
        if (widget->underMouse() && widget != under && !widget->isAncestorOf(under))
            strays.append(widget);
    }
    if (strays.isEmpty() && under->underMouse())
        return; // the hover stands where the pointer is
    for (const QPointer<QWidget> &stray : std::as_const(strays)) {
        if (!stray)
            continue; // gone with an earlier one's leave
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(stray, &leave);
        if (stray && stray->testAttribute(Qt::WA_Hover)) {
            QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(global),
                                   stray->mapFromGlobal(QPointF(global)), QGuiApplication::keyboardModifiers());
            QCoreApplication::sendEvent(stray, &hoverLeave);
        }
    }
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(handle, &move);
}

} // namespace

ScrollPositionKeeper::ScrollPositionKeeper(QAbstractScrollArea *area, Qt::Orientations which)
    : area_(area), which_(which)
{
    if (!area)
        return;
    verticalValue_ = area->verticalScrollBar()->value();
    horizontalValue_ = area->horizontalScrollBar()->value();
}

ScrollPositionKeeper::~ScrollPositionKeeper()
{
    if (!area_)
        return;
    if (which_ & Qt::Horizontal)
        holdBar(area_->horizontalScrollBar(), horizontalValue_);
    if (which_ & Qt::Vertical)
        holdBar(area_->verticalScrollBar(), verticalValue_);
    followPointer(area_);
    refreshHoverUnderPointer(area_);
}

void ScrollPositionKeeper::keepOn(QAbstractScrollArea *replacement)
{
    area_ = replacement;
}

void ScrollPositionKeeper::holdVertical(QAbstractScrollArea *area, int value)
{
    if (!area)
        return;
    holdBar(area->verticalScrollBar(), value);
    followPointer(area);
    refreshHoverUnderPointer(area);
}

void refreshHoverUnderPointer(QWidget *widget)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    if (window->findChild<QObject *>(QLatin1String(pendingName), Qt::FindDirectChildrenOnly))
        return;
    // The mark of the call to come is its context: a window that goes takes both with it. The
    // window is looked up again then: a page built before it joined the window has joined it.
    auto *pending = new QObject(window);
    pending->setObjectName(QLatin1String(pendingName));
    QTimer::singleShot(0, pending, [target = QPointer<QWidget>(widget), pending] {
        pending->setObjectName(QString()); // a call from here on is one of its own
        pending->deleteLater();
        if (target)
            sendPointerWhereItStands(target->window());
    });
}

} // namespace velnora
