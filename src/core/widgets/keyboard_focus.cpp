#include "core/widgets/keyboard_focus.h"

#include "core/theme/app_theme.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_control.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString ringName = QStringLiteral("keyboardFocusRing");
const QString watchName = QStringLiteral("velnoraKeyboardFocusWatch");
constexpr const char *ringlessProperty = "velnoraRingless";
constexpr const char *tipNameProperty = "velnoraNameFromToolTip";
constexpr const char *outlineInsetProperty = "velnoraFocusOutlineInset";
constexpr const char *outlineRadiusProperty = "velnoraFocusOutlineRadius";
constexpr qreal bandWidth = 2;
constexpr qreal largestRadius = 12;
// The two bands stand this far apart from each other, so whatever face or ground lies under the
// ring, one of them stands at least 3:1 from it (the square root of this).
constexpr qreal bandContrast = 10;

// The theme's primary colour, taken darker (on a light surface) or lighter (on a dark one) until it
// stands `bandContrast` apart from the surface.
QColor outerBand(const AppTheme &theme)
{
    const QColor towards = theme.isDark ? QColor(Qt::white) : QColor(Qt::black);
    QColor band = theme.primary;
    for (qreal share = 0.05; contrastBetween(band, theme.surface) < bandContrast && share <= 1.0; share += 0.05) {
        band = QColor::fromRgbF(theme.primary.redF() + (towards.redF() - theme.primary.redF()) * share,
                                theme.primary.greenF() + (towards.greenF() - theme.primary.greenF()) * share,
                                theme.primary.blueF() + (towards.blueF() - theme.primary.blueF()) * share);
    }
    return band;
}

constexpr int ringReach = KeyboardFocus::ringReach;
static_assert(ringReach == int(2 * bandWidth), "the ring's reach is its two bands");

// The corner radius `control` was given for its outline, if any.
std::optional<qreal> outlineRadius(const QWidget *control)
{
    const QVariant radius = control->property(outlineRadiusProperty);
    return radius.isValid() ? std::optional<qreal>(radius.toReal()) : std::nullopt;
}

bool isViewport(const QWidget *widget)
{
    const auto *area = widget->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget;
}

// Whether what `control` holds comes within the ring's reach of its outline: a widget of its own
// (a label of the page it scrolls, a button's text, a field's icon) that close to an edge. An
// item view draws its own rows, inset from its edges.
bool contentReachesEdge(const QWidget *control)
{
    if (qobject_cast<const QAbstractItemView *>(control))
        return false;
    const QRect clear = KeyboardFocus::outline(control).adjusted(ringReach, ringReach, -ringReach, -ringReach);
    for (const QWidget *child : control->findChildren<QWidget *>()) {
        if (child->objectName() == ringName || child->isWindow() || !child->isVisibleTo(control))
            continue;
        // Only what is drawn: a widget that holds shown widgets is their frame.
        const QList<QWidget *> inner = child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (std::any_of(inner.begin(), inner.end(), [control](const QWidget *w) {
                return !w->isWindow() && w->isVisibleTo(control) && w->objectName() != ringName;
            }))
            continue;
        const QRect shown = QRect(child->mapTo(control, QPoint()), child->size()) & KeyboardFocus::outline(control);
        if (!shown.isEmpty() && !clear.contains(shown))
            return true;
    }
    return false;
}

// The ring of the focused widget, clicks going through it. It lies over the edge of the widget's
// outline, above its children, or, where the widget's content comes up to that edge (the ring
// would cover its text), around the outside of it, in the nearest parent with room for it.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget *control) : QWidget(control), control_(control)
    {
        setObjectName(ringName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        if (contentReachesEdge(control)) {
            if (QWidget *host = outsideHost()) {
                setParent(host);
                for (QWidget *on = control; on && on != host; on = on->parentWidget()) {
                    on->installEventFilter(this);
                    chain_ << on;
                }
                host->installEventFilter(this);
                connect(control, &QObject::destroyed, this, &QObject::deleteLater);
            }
        }
        if (parentWidget() == control)
            control->installEventFilter(this);
        corner_ = outlineRadius(control);
        place();
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == parentWidget() && (type == QEvent::ChildAdded || type == QEvent::ChildPolished)) {
            raise();
        } else if (watched == parentWidget() && type == QEvent::LayoutRequest) {
            // A scroll area lays out its scroll bars anew above its other children: once it has.
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        }
        if ((watched == control_ || chain_.contains(watched)) && (type == QEvent::Move || type == QEvent::Resize))
            place();
        if (watched == control_ && parentWidget() != control_ && (type == QEvent::Show || type == QEvent::Hide))
            setVisible(type == QEvent::Show);
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppTheme theme = AppTheme::around(control_ ? control_.data() : parentWidget());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QRectF outer = QRectF(rect()).adjusted(bandWidth / 2, bandWidth / 2, -bandWidth / 2, -bandWidth / 2);
        // On the control's edge, the outer band follows its corners; around it, the inner band's
        // inside edge does (square ones, unless the control was given round ones), so that it
        // stays clear of the control's corners too.
        qreal radius = 0;
        if (parentWidget() == control_)
            radius = corner_ ? std::max<qreal>(0, *corner_ - bandWidth / 2)
                             : std::min({largestRadius, outer.height() / 2, outer.width() / 2});
        else
            radius = corner_.value_or(0) + ringReach - bandWidth / 2;
        painter.setPen(QPen(outerBand(theme), bandWidth));
        painter.drawRoundedRect(outer, radius, radius);
        const QRectF inner = outer.adjusted(bandWidth, bandWidth, -bandWidth, -bandWidth);
        const qreal innerRadius = std::max<qreal>(0, radius - bandWidth);
        painter.setPen(QPen(theme.surface, bandWidth));
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }

private:
    // Where the control and the ring around it fit whole: its parent, or one further out, never
    // beyond a scrolled viewport (the ring would not be cut where the control is) or the window.
    QWidget *outsideHost() const
    {
        const QRect around = KeyboardFocus::outline(control_).adjusted(-ringReach, -ringReach, ringReach, ringReach);
        for (QWidget *host = control_->parentWidget(); host; host = host->parentWidget()) {
            if (host->rect().contains(around.translated(control_->mapTo(host, QPoint()))))
                return host;
            if (host->isWindow() || isViewport(host))
                break;
        }
        return nullptr;
    }

    void place()
    {
        if (!control_)
            return;
        const QRect outline = KeyboardFocus::outline(control_);
        if (parentWidget() == control_) {
            setGeometry(outline);
            return;
        }
        const QRect around = outline.adjusted(-ringReach, -ringReach, ringReach, ringReach);
        setGeometry(around.translated(control_->mapTo(parentWidget(), QPoint())));
    }

public:
    QWidget *control() const { return control_; }

private:
    QPointer<QWidget> control_;
    QList<QObject *> chain_; // the control and its parents up to the ring's own
    std::optional<qreal> corner_; // the corner radius the control was given
};

class KeyboardFocusWatch : public QObject {
public:
    using QObject::QObject;

    QWidget *lastControl(const QWidget *window) const
    {
        QWidget *control = last_.value(window).data();
        return control && control->window() == window ? control : nullptr;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange) {
            nameAfterToolTip(watched);
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            if (event->type() == QEvent::KeyPress)
                keyboard_ = true;
            if (enterAsSpace(watched, static_cast<QKeyEvent *>(event)))
                return true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            keyboard_ = false;
            // A pressed control opens a dialog without taking the focus (a tool button): it counts too.
            for (auto *widget = qobject_cast<QWidget *>(watched); widget && !widget->isWindow();
                 widget = widget->parentWidget()) {
                if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
                    last_.insert(widget->window(), widget);
                    break;
                }
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->objectName() != ringName)
                focusChanged(widget, event->type() == QEvent::FocusIn, static_cast<QFocusEvent *>(event)->reason());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A button that shows no text (an icon) is named for assistive technology after its tooltip,
    // as long as nothing else names it; the name follows the tooltip.
    static void nameAfterToolTip(QObject *watched)
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->text().isEmpty())
            return;
        const QString given = button->accessibleName();
        if (!given.isEmpty() && given != button->property(tipNameProperty).toString())
            return;
        button->setAccessibleName(button->toolTip());
        button->setProperty(tipNameProperty, button->toolTip());
    }

    // Enter on the focused button goes to it as Space: every button acts on both keys as on a
    // click (Qt's own buttons take Space only), and whatever watches Space sees Enter the same way.
    static bool enterAsSpace(QObject *watched, const QKeyEvent *event)
    {
        const int key = event->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, u" "_s, event->isAutoRepeat());
        QCoreApplication::sendEvent(button, &space);
        return true;
    }

    void focusChanged(QWidget *widget, bool in, Qt::FocusReason reason)
    {
        const bool leavesWindow = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (!in) {
            // A window that only lost its activation keeps its ring for when it comes back.
            if (!leavesWindow)
                delete ring_.data();
            return;
        }
        // A table row's button is no Tab stop, but the arrows give it the focus as Tab would.
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if ((widget->focusPolicy() & Qt::TabFocus) || (byKeyboard && widget->focusPolicy() != Qt::NoFocus))
            last_.insert(widget->window(), widget);
        // The ring follows the keyboard: the focus moved by the keyboard, or by the code after a key
        // was pressed (a dialog opened by Enter), shows it; after a click it does not.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            keyboard_ = true;
        else if (reason == Qt::MouseFocusReason)
            keyboard_ = false;
        if (ring_ && ring_->control() == widget)
            return;
        delete ring_.data();
        if (keyboard_ && !widget->property(ringlessProperty).toBool() && !widget->isWindow() &&
            widget->window()->windowType() != Qt::Popup && widget->focusPolicy() != Qt::NoFocus)
            ring_ = new FocusRing(widget);
    }

    QPointer<FocusRing> ring_;
    bool keyboard_ = false; // the keyboard was used last, not the pointer
    QHash<const QWidget *, QPointer<QWidget>> last_;
};

KeyboardFocusWatch *watch()
{
    return qApp ? qApp->findChild<KeyboardFocusWatch *>(watchName, Qt::FindDirectChildrenOnly) : nullptr;
}

// Whether Tab stops at `widget`, as Qt's own focus chain decides.
bool takesTab(const QWidget *widget, const QWidget *root)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() && widget->isEnabled() &&
           widget->isVisibleTo(root);
}

void addLayoutWidgets(QLayout *layout, QList<QWidget *> &widgets)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            widgets << widget;
        else if (QLayout *inner = item->layout())
            addLayoutWidgets(inner, widgets);
    }
}

void addInOrder(QWidget *widget, const QWidget *root, const QWidget *from, const QList<QWidget *> &skip,
                QList<QWidget *> &order)
{
    if (widget == from || takesTab(widget, root))
        order << widget;
    QList<QWidget *> children;
    if (QLayout *layout = widget->layout())
        addLayoutWidgets(layout, children);
    QSet<QWidget *> placed(children.begin(), children.end());
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !placed.contains(child))
            children << child;
    }
    for (QWidget *child : std::as_const(children)) {
        // A window of its own, a hidden part (unless it holds `from`) or another region: not here.
        if (child->parentWidget() != widget || child->isWindow() || skip.contains(child))
            continue;
        if (child->isHidden() && !(from && child->isAncestorOf(from)))
            continue;
        addInOrder(child, root, from, skip, order);
    }
}

} // namespace

QList<QWidget *> KeyboardFocus::tabOrder(QWidget *root, const QList<QWidget *> &regions, QWidget *from)
{
    QList<QWidget *> order;
    if (!root)
        return order;
    QList<QWidget *> parts;
    for (QWidget *region : regions) {
        if (region && root->isAncestorOf(region) && !region->isHidden())
            parts << region;
    }
    for (QWidget *region : std::as_const(parts))
        addInOrder(region, root->window(), from, parts, order);
    QList<QWidget *> tail;
    addInOrder(root, root->window(), from, parts, tail);
    if (!tail.isEmpty() && tail.constFirst() == root)
        tail.removeFirst();
    order << tail;
    return order;
}

QWidget *KeyboardFocus::tabStep(QWidget *root, const QList<QWidget *> &regions, QWidget *from, bool next)
{
    if (!root || !from || !root->isAncestorOf(from))
        return nullptr;
    const QList<QWidget *> order = tabOrder(root, regions, from);
    const qsizetype at = order.indexOf(from);
    if (at < 0)
        return nullptr;
    const qsizetype count = order.size();
    for (qsizetype step = 1; step < count; ++step) {
        QWidget *candidate = order.at((at + (next ? step : count - step)) % count);
        if (takesTab(candidate, root->window()))
            return candidate;
    }
    return nullptr;
}

void KeyboardFocus::install()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || watch())
        return;
    auto *created = new KeyboardFocusWatch(qApp);
    created->setObjectName(watchName);
    qApp->installEventFilter(created);
    ClickControl::installEnterKey();
}

QWidget *KeyboardFocus::lastControl(const QWidget *window)
{
    KeyboardFocusWatch *current = watch();
    return current && window ? current->lastControl(window->window()) : nullptr;
}

void KeyboardFocus::setOutline(QWidget *control, const QMargins &inset, qreal radius)
{
    control->setProperty(outlineInsetProperty, QVariant::fromValue(inset));
    control->setProperty(outlineRadiusProperty, radius);
}

QRect KeyboardFocus::outline(const QWidget *control)
{
    const QVariant inset = control->property(outlineInsetProperty);
    return inset.isValid() ? control->rect().marginsRemoved(inset.value<QMargins>()) : control->rect();
}

std::pair<QColor, QColor> KeyboardFocus::ringColours(const QWidget *control)
{
    const AppTheme theme = AppTheme::around(control);
    return {outerBand(theme), theme.surface};
}

void KeyboardFocus::setRingless(QWidget *widget)
{
    widget->setProperty(ringlessProperty, true);
}

} // namespace velnora
