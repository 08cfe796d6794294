#include "core/widgets/click_control.h"

#include "core/widgets/busy_control.h"
#include "core/widgets/keyboard_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace velnora {

namespace {

constexpr const char *controlProperty = "velnoraClickControl";
constexpr const char *groupProperty = "velnoraClickGroup";
const QString stopName = QStringLiteral("velnoraClickGroupStop");
const QString enterKeyName = QStringLiteral("velnoraEnterKey");

bool isEnter(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Enter on the focused drop-down list opens it, as Space does. (Enter on a button goes to it as
// Space through the focus watch, so that the click guards see it as they see Space.)
class EnterKey : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isEnter(key))
            return false;
        if (auto *box = qobject_cast<QComboBox *>(watched); box && box->isEnabled() && !box->isEditable()) {
            if (!key->isAutoRepeat())
                box->showPopup();
            return true;
        }
        return false;
    }
};

// The member of a group Tab stops at.
class GroupStop : public QObject {
public:
    explicit GroupStop(QWidget *group) : QObject(group) { setObjectName(stopName); }

    static GroupStop *of(QWidget *group)
    {
        auto *stop = group->findChild<GroupStop *>(stopName, Qt::FindDirectChildrenOnly);
        return stop ? stop : new GroupStop(group);
    }

    QWidget *group() const { return static_cast<QWidget *>(parent()); }

    QList<QWidget *> members() const
    {
        QList<QWidget *> shown;
        for (QObject *child : group()->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget->property(controlProperty).toBool() && !widget->isHidden() && widget->isEnabled())
                shown << widget;
        }
        // In reading order: by rows, then from left to right.
        std::stable_sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) {
            const QRect ra = a->geometry(), rb = b->geometry();
            if (ra.top() != rb.top())
                return ra.top() < rb.top();
            return ra.left() < rb.left();
        });
        return shown;
    }

    void setStop(QWidget *member)
    {
        if (stop_ == member)
            return;
        if (stop_)
            stop_->setFocusPolicy(Qt::ClickFocus);
        stop_ = member;
        if (member)
            member->setFocusPolicy(Qt::StrongFocus);
    }

    // A shown member takes the stop when the group has none.
    void shown(QWidget *member)
    {
        if (!stop_ || stop_->isHidden())
            setStop(member);
        else if (member != stop_)
            member->setFocusPolicy(Qt::ClickFocus);
    }

    // The stop hidden on its own: once the events of now have run (a list hides all its members
    // as it is built anew), the first shown member takes it, unless one was shown meanwhile.
    void hidden(QWidget *member)
    {
        if (member != stop_ || repick_)
            return;
        repick_ = true;
        QTimer::singleShot(0, this, [this] {
            repick_ = false;
            if (stop_ && !stop_->isHidden())
                return;
            const QList<QWidget *> shown = members();
            setStop(shown.isEmpty() ? nullptr : shown.constFirst());
        });
    }

private:
    QPointer<QWidget> stop_;
    bool repick_ = false;
};

GroupStop *groupOf(const QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    return parent && parent->property(groupProperty).toBool() ? GroupStop::of(parent) : nullptr;
}

// The member the arrow `key` goes to from `from`, or none.
QWidget *neighbour(const QList<QWidget *> &members, QWidget *from, int key)
{
    const qsizetype at = members.indexOf(from);
    if (at < 0 || members.isEmpty())
        return nullptr;
    switch (key) {
    case Qt::Key_Home:
        return members.constFirst();
    case Qt::Key_End:
        return members.constLast();
    case Qt::Key_Left:
        return at > 0 ? members.at(at - 1) : nullptr;
    case Qt::Key_Right:
        return at + 1 < members.size() ? members.at(at + 1) : nullptr;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The nearest row above or below, and in it the member nearest across.
        const QRect here = from->geometry();
        const bool down = key == Qt::Key_Down;
        int rowTop = down ? INT_MAX : INT_MIN;
        for (QWidget *member : members) {
            const int top = member->geometry().top();
            if (down ? top > here.top() && top < rowTop : top < here.top() && top > rowTop)
                rowTop = top;
        }
        QWidget *best = nullptr;
        int bestDistance = INT_MAX;
        for (QWidget *member : members) {
            if (member->geometry().top() != rowTop)
                continue;
            const int distance = std::abs(member->geometry().center().x() - here.center().x());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = member;
            }
        }
        return best;
    }
    default:
        return nullptr;
    }
}

void scrollIntoView(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(parent); scroll && scroll->widget() &&
                                                                   scroll->widget()->isAncestorOf(widget))
            scroll->ensureWidgetVisible(widget, KeyboardFocus::ringReach, KeyboardFocus::ringReach); // its ring too
    }
}

// The keys of one control, and its place in its group.
class ClickControlKeys : public QObject {
public:
    ClickControlKeys(QWidget *control, std::function<void()> activate)
        : QObject(control), activate_(std::move(activate))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *control = static_cast<QWidget *>(parent());
        if (watched != control)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return key(control, static_cast<QKeyEvent *>(event));
        case QEvent::Show:
            if (GroupStop *group = groupOf(control))
                group->shown(control);
            break;
        case QEvent::Hide:
            if (GroupStop *group = groupOf(control); group && !event->spontaneous() && group->group()->isVisible())
                group->hidden(control);
            break;
        case QEvent::FocusIn: {
            if (GroupStop *group = groupOf(control))
                group->setStop(control);
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
                scrollIntoView(control);
            break;
        }
        case QEvent::ParentChange:
            // Made before it joins its group (a grid that builds its tiles in batches).
            if (groupOf(control))
                control->setFocusPolicy(Qt::ClickFocus); // a Tab stop once shown, if the group has none
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool key(QWidget *control, QKeyEvent *event)
    {
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A held key acts once, as a held mouse button does.
            if (!event->isAutoRepeat() && activate_) {
                const std::function<void()> activate = activate_; // the action may delete the control
                activate();
            }
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End: {
            GroupStop *group = groupOf(control);
            if (!group)
                return false;
            if (QWidget *next = neighbour(group->members(), control, event->key()))
                next->setFocus(event->key() == Qt::Key_Left || event->key() == Qt::Key_Up || event->key() == Qt::Key_Home
                                   ? Qt::BacktabFocusReason
                                   : Qt::TabFocusReason);
            return true;
        }
        default:
            return false;
        }
    }

    std::function<void()> activate_;
};

} // namespace

void ClickControl::install(QWidget *widget, std::function<void()> activate)
{
    if (widget->property(controlProperty).toBool())
        return;
    widget->setProperty(controlProperty, true);
    widget->setFocusPolicy(groupOf(widget) ? Qt::ClickFocus : Qt::StrongFocus);
    new ClickControlKeys(widget, std::move(activate));
    BusyControl::watch(widget);
}

void ClickControl::makeGroup(QWidget *group)
{
    group->setProperty(groupProperty, true);
}

bool ClickControl::isClickControl(const QWidget *widget)
{
    return widget->property(controlProperty).toBool();
}

} // namespace velnora

namespace velnora {

void ClickControl::installEnterKey()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        qApp->findChild<EnterKey *>(enterKeyName, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new EnterKey(qApp);
    filter->setObjectName(enterKeyName);
    qApp->installEventFilter(filter);
}

} // namespace velnora
