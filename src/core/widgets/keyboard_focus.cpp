#include "core/widgets/keyboard_focus.h"

#include "core/theme/app_theme.h"
#include "core/widgets/click_control.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velnora {

namespace {

const QString ringName = QStringLiteral("keyboardFocusRing");
const QString watchName = QStringLiteral("velnoraKeyboardFocusWatch");
constexpr const char *ringlessProperty = "velnoraRingless";
constexpr qreal bandWidth = 2;
constexpr qreal largestRadius = 12;
// The two bands stand this far apart from each other, so whatever face or ground lies under the
// ring, one of them stands at least 3:1 from it (the square root of this).
constexpr qreal bandContrast = 10;

qreal luminance(const QColor &colour)
{
    auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The theme's primary colour, taken darker (on a light surface) or lighter (on a dark one) until it
// stands `bandContrast` apart from the surface.
QColor outerBand(const AppTheme &theme)
{
    const QColor towards = theme.isDark ? QColor(Qt::white) : QColor(Qt::black);
    QColor band = theme.primary;
    for (qreal share = 0.05; contrast(band, theme.surface) < bandContrast && share <= 1.0; share += 0.05) {
        band = QColor::fromRgbF(theme.primary.redF() + (towards.redF() - theme.primary.redF()) * share,
                                theme.primary.greenF() + (towards.greenF() - theme.primary.greenF()) * share,
                                theme.primary.blueF() + (towards.blueF() - theme.primary.blueF()) * share);
    }
    return band;
}

// Drawn over the whole of the focused widget, above its children; clicks go through it.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget *control) : QWidget(control)
    {
        setObjectName(ringName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        setGeometry(control->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
                raise();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppTheme theme = AppTheme::around(parentWidget());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QRectF outer = QRectF(rect()).adjusted(bandWidth / 2, bandWidth / 2, -bandWidth / 2, -bandWidth / 2);
        const qreal radius = std::min({largestRadius, outer.height() / 2, outer.width() / 2});
        painter.setPen(QPen(outerBand(theme), bandWidth));
        painter.drawRoundedRect(outer, radius, radius);
        const QRectF inner = outer.adjusted(bandWidth, bandWidth, -bandWidth, -bandWidth);
        const qreal innerRadius = std::max<qreal>(0, radius - bandWidth);
        painter.setPen(QPen(theme.surface, bandWidth));
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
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
        if (event->type() == QEvent::KeyPress) {
            keyboard_ = true;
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
        if (ring_ && ring_->parentWidget() == widget)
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

void KeyboardFocus::setRingless(QWidget *widget)
{
    widget->setProperty(ringlessProperty, true);
}

} // namespace velnora
