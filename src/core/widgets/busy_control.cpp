#include "core/widgets/busy_control.h"

#include "core/widgets/modal_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velnora {

namespace {

const QString holderName = QStringLiteral("busyControlFocusHolder");
const QString filterName = QStringLiteral("velnoraBusyControlFilter");
constexpr const char *registeredProperty = "velnoraBusyControl";

// The widget the keyboard focus of a control's window goes to while the control cannot take it:
// it shows nothing, edits nothing and hands typed keys on to its parent. It remembers the widget
// it holds the focus for until the focus leaves it.
class FocusHolder : public QWidget {
public:
    explicit FocusHolder(QWidget *scope) : QWidget(scope)
    {
        setObjectName(holderName);
        setFocusPolicy(Qt::NoFocus); // never reached by Tab or a click
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        show();
    }

    // Takes the focus from `focused` (none: it has gone already), built under `name`.
    void park(QWidget *focused, const QString &name)
    {
        focused_ = focused;
        name_ = name;
        setFocus(Qt::OtherFocusReason);
    }

    bool holdsFocus() const { return window()->focusWidget() == this; }

    // The widget of `control` the focus held here goes back to: the one it was taken from, or
    // `control` when it was built in place of that one under the same name. None when the focus
    // is not held for it.
    QWidget *heldFor(QWidget *control) const
    {
        if (!holdsFocus())
            return nullptr;
        if (focused_ && (focused_ == control || control->isAncestorOf(focused_)))
            return focused_;
        if (!name_.isEmpty() && name_ == control->objectName() && (!focused_ || !focused_->isVisible()))
            return control;
        return nullptr;
    }

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        // The user (or the control it came back to) has the focus now; a window that only lost
        // its activation gives it back here.
        if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
            focused_.clear();
            name_.clear();
        }
        QWidget::focusOutEvent(event);
    }

private:
    QPointer<QWidget> focused_;
    QString name_;
};

// Where the holder of `control` lives: the open dialog around it, which keeps the keyboard, or
// its window.
QWidget *scopeOf(QWidget *control)
{
    for (QWidget *widget = control->parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->isWindow() || qobject_cast<ModalOverlay *>(widget))
            return widget;
    }
    return control->window();
}

FocusHolder *existingHolder(QWidget *scope)
{
    return dynamic_cast<FocusHolder *>(scope->findChild<QWidget *>(holderName, Qt::FindDirectChildrenOnly));
}

FocusHolder *holderOf(QWidget *scope)
{
    FocusHolder *holder = existingHolder(scope);
    return holder ? holder : new FocusHolder(scope);
}

// The widget of `control` (itself or one inside it) that has its window's focus, if any.
QWidget *focusWithin(const QWidget *control)
{
    QWidget *focused = control->window()->focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused)) ? focused : nullptr;
}

// Moves the focus of `focused` (a widget of `control`) to the holder of the control's scope;
// not while the scope itself goes.
void park(QWidget *control, QWidget *focused)
{
    QWidget *scope = scopeOf(control);
    if (!focused || scope == control || !scope->isVisible())
        return;
    holderOf(scope)->park(focused, focused->objectName());
}

// Gives the focus back to `control` (or the widget inside it that had it) when it is held for
// it and that widget can take it.
void giveBack(QWidget *control)
{
    if (!control->isVisible())
        return;
    FocusHolder *holder = existingHolder(scopeOf(control));
    QWidget *target = holder ? holder->heldFor(control) : nullptr;
    if (target && target->isEnabled() && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
}

class BusyControlFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control)
            return false;
        switch (event->type()) {
        case QEvent::Hide:
            // Sent before the toolkit moves the focus of a hidden widget on as if Tab was pressed.
            if (!event->spontaneous())
                park(control, focusWithin(control));
            break;
        case QEvent::Show:
            giveBack(control);
            break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            QWidget *next = QApplication::focusWidget();
            if (dynamic_cast<FocusHolder *>(next))
                break; // parked already
            if (!next) {
                // The control is going (a rebuild deletes it): once it is gone, the focus waits
                // for the control built in its place, unless something else took it meanwhile.
                const QPointer<QWidget> scope = scopeOf(control);
                const QString name = control->objectName();
                if (scope && scope != control) {
                    QTimer::singleShot(0, scope, [scope, name] {
                        if (!scope->isVisible() || scope->window()->focusWidget())
                            return;
                        holderOf(scope)->park(nullptr, name);
                        // One built in its place and ready already takes it at once.
                        for (QWidget *built : scope->findChildren<QWidget *>(name)) {
                            if (!name.isEmpty() && built->property(registeredProperty).toBool())
                                giveBack(built);
                        }
                    });
                }
            } else if (!control->isEnabled() || !control->isVisible()) {
                // Disabled by an enclosing widget: the toolkit chose the next widget.
                park(control, control);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

void install(QWidget *control)
{
    if (control->property(registeredProperty).toBool())
        return;
    QObject *filter = qApp->findChild<QObject *>(filterName, Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new BusyControlFilter(qApp);
        filter->setObjectName(filterName);
    }
    control->installEventFilter(filter);
    control->setProperty(registeredProperty, true);
}

} // namespace

void BusyControl::setEnabled(QWidget *control, bool enabled)
{
    install(control);
    if (!enabled && control->isEnabled())
        park(control, focusWithin(control));
    control->setEnabled(enabled);
    if (enabled)
        giveBack(control);
}

void BusyControl::watch(QWidget *control)
{
    install(control);
}

} // namespace velnora
