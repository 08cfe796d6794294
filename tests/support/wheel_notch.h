#pragma once

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace velnora::test {

// One notch of the wheel over the middle of `widget`, delivered as the window system delivers it:
// to the widget under the pointer (a number field's line edit, say), then on to its parents while
// none takes it.
inline void turnWheelOver(QWidget *widget, bool down)
{
    const QPoint middle = widget->rect().center();
    QWidget *under = widget->childAt(middle);
    QWidget *receiver = under ? under : widget;
    QPointF at = receiver->mapFrom(widget, middle);
    while (receiver) {
        QWheelEvent wheel(at, receiver->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(receiver, &wheel);
        if (wheel.isAccepted() || receiver->isWindow())
            return;
        at = receiver->mapToParent(at);
        receiver = receiver->parentWidget();
    }
}

} // namespace velnora::test
