/*
 * Keeps a double click from starting the same work twice, and a button that appears under a press
 * from taking the next one. Click handlers ask a table kept as a child of the owner whether their
 * key may start, and mark it begun and ended there. Separately, an application-wide event filter
 * remembers the last press and swallows presses and keys that reach a guarded button too soon
 * after it appeared. Both sides measure with the same clock and double-click interval. A button
 * has to be guarded before it is shown, as its show time is recorded just for guarded ones.
 */
#include "core/widgets/click_once.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

namespace velnora {

namespace {

const QString runsName = QStringLiteral("velnoraClickOnceRuns");
const QString filterName = QStringLiteral("velnoraClickOnceFilter");
constexpr const char *guardedProperty = "velnoraClickOnceGuarded";
constexpr const char *shownAtProperty = "velnoraClickOnceShownAt";
constexpr const char *pressIgnoredProperty = "velnoraClickOnceIgnoredPress";
constexpr const char *keyIgnoredProperty = "velnoraClickOnceIgnoredKey";

std::function<qint64()> &clock()
{
    static std::function<qint64()> now;
    return now;
}

qint64 clockNow()
{
    if (clock())
        return clock()();
    // Counts from the first call; callers use differences, so the starting point does not matter.
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

qint64 doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// The work of an owner under way, by key, with the time of the click that started each.
class Runs : public QObject {
public:
    struct Run {
        bool running = false;
        qint64 clickedAt = 0;
    };

    using QObject::QObject;

    static Runs *of(QObject *owner)
    {
        auto *runs = owner->findChild<Runs *>(runsName, Qt::FindDirectChildrenOnly);
        if (!runs) {
            runs = new Runs(owner);
            runs->setObjectName(runsName);
        }
        return runs;
    }

    // Whether a click now may start work under `key`.
    bool mayStart(const QString &key) const
    {
        // With an interval of 400 ms, a click at 1000 whose work ends at 1100 holds off others
        // until 1400; if the work ends at 3000, a click at 3000 starts again at once.
        const auto at = runs_.constFind(key);
        return at == runs_.cend() || (!at->running && clockNow() - at->clickedAt >= doubleClickInterval());
    }

    bool isRunning(const QString &key) const { return runs_.value(key).running; }
    void begin(const QString &key) { runs_[key] = {true, clockNow()}; }
    // The click time stays, so the second half of a double click is still refused after very short
    // work.
    void end(const QString &key) { runs_[key].running = false; }

private:
    QHash<QString, Run> runs_;
};

// Where and when the mouse was last pressed, anywhere in the application; and the guard of the
// buttons that appear under it. Whether a button appeared there is judged at the next press, by
// where the layout has put it by then.
class ClickOnceFilter : public QObject {
public:
    using QObject::QObject;

    static ClickOnceFilter *instance()
    {
        auto *filter = qApp->findChild<ClickOnceFilter *>(filterName, Qt::FindDirectChildrenOnly);
        if (!filter) {
            filter = new ClickOnceFilter(qApp);
            filter->setObjectName(filterName);
            qApp->installEventFilter(filter);
        }
        return filter;
    }

    // Forgets the last press (its time is of another clock).
    void forgetPress()
    {
        pressed_ = false;
        keyPressed_ = false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A press reaches the native window object before the widget. Recording it there would
            // put the press time after the button's show time, and the check below would let it
            // through.
            if (!watched->isWidgetType())
                break;
            if (justAppeared(static_cast<QWidget *>(watched))) {
                // The mark makes the matching release get swallowed too. The press is not
                // recorded, so later ones are still judged against the press that made the button
                // appear.
                watched->setProperty(pressIgnoredProperty, true);
                return true;
            }
            pressed_ = true;
            pressAt_ = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            pressedTime_ = clockNow();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (watched->property(pressIgnoredProperty).toBool()) {
                watched->setProperty(pressIgnoredProperty, QVariant());
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!watched->isWidgetType() || !isActivationKey(key->key()))
                break;
            if (watched->property(keyIgnoredProperty).isValid())
                return true; // the ignored key, held down
            if (cameByKey(static_cast<QWidget *>(watched))) {
                // The key code is kept so that the release of another key does not lift the mark.
                watched->setProperty(keyIgnoredProperty, key->key());
                return true;
            }
            // Repeats of a held key do not renew the time; it stays that of the real press.
            if (!key->isAutoRepeat()) {
                keyPressed_ = true;
                keyPressedTime_ = clockNow();
            }
            break;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QVariant ignored = watched->property(keyIgnoredProperty);
            if (ignored.isValid() && ignored.toInt() == key->key()) {
                // Repeats also send releases while the key is down; the mark has to outlast them.
                if (!key->isAutoRepeat())
                    watched->setProperty(keyIgnoredProperty, QVariant());
                return true;
            }
            break;
        }
        case QEvent::Show:
            if (watched->property(guardedProperty).toBool())
                watched->setProperty(shownAtProperty, clockNow());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Whether `widget` is a guarded button that appeared, within the double-click interval, right
    // after a press at the place it now takes.
    bool justAppeared(QWidget *widget) const
    {
        if (!pressed_ || !widget->property(guardedProperty).toBool())
            return false;
        const QVariant shown = widget->property(shownAtProperty);
        if (!shown.isValid())
            return false;
        const qint64 shownAt = shown.toLongLong();
        const qint64 interval = doubleClickInterval();
        // With an interval of 400 ms, a press at 1000 and a button shown at 1050, a press at 1300
        // is ignored and one at 1450 goes through. A button shown at 990 was there before the
        // press and is not held back.
        if (shownAt < pressedTime_ || shownAt - pressedTime_ >= interval || clockNow() - shownAt >= interval)
            return false;
        // Tests the place of the earlier press, not of the one being judged.
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(pressAt_);
    }

    static bool isActivationKey(int key)
    {
        return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
    }

    // Whether `widget` is a guarded button that appeared after the last key press that activates
    // a control, and that press is within the double-click interval: the button it put there.
    bool cameByKey(QWidget *widget) const
    {
        if (!keyPressed_ || !widget->property(guardedProperty).toBool())
            return false;
        const QVariant shown = widget->property(shownAtProperty);
        // A key has no place, and the interval runs from the key press, not from the showing:
        // pressed at 1000 and shown at 1300, the button ignores a key at 1350 but takes one at
        // 1400.
        return shown.isValid() && shown.toLongLong() >= keyPressedTime_ &&
               clockNow() - keyPressedTime_ < doubleClickInterval();
    }

    bool pressed_ = false;
    QPoint pressAt_;
    qint64 pressedTime_ = 0;
    bool keyPressed_ = false;
    qint64 keyPressedTime_ = 0;
};

// Buttons of one owner that end up with the same name share one run, so either holds off the
// other.
QString keyOf(const QAbstractButton *button, const QString &key)
{
    return key.isEmpty() ? button->objectName() : key;
}

// The parameters are taken by value because they must live in the coroutine frame across
// suspension. The local's destructor ends the run when the work finishes or throws; the pointer is
// null by then if the owner has gone.
QCoro::Task<void> tracked(QPointer<Runs> runs, QString key, QCoro::Task<void> work)
{
    struct End {
        QPointer<Runs> &runs;
        const QString &key;
        ~End()
        {
            if (runs)
                runs->end(key);
        }
    } end{runs, key};
    co_await std::move(work);
}

} // namespace

void ClickOnce::guard(QAbstractButton *button)
{
    ClickOnceFilter::instance();
    button->setProperty(guardedProperty, true);
}

void ClickOnce::connectTask(QAbstractButton *button, QObject *owner, std::function<QCoro::Task<void>()> work,
                            const char *what, Start start, const QString &key)
{
    guard(button);
    const QString name = keyOf(button, key);
    QObject::connect(button, &QAbstractButton::clicked, owner, [owner, name, work = std::move(work), what, start] {
        Runs *runs = Runs::of(owner);
        if (!runs->mayStart(name))
            return;
        // Marked before the work is called, so a click that arrives while it starts or waits for
        // the timer is refused.
        runs->begin(name);
        const QPointer<Runs> tracking(runs);
        if (start == Start::withClick) {
            fireAndForget(tracked(tracking, name, work()), what);
            return;
        }
        // The work starts in a later turn of the event loop, after the click has been handled.
        // With the table as context, it does not start if the owner is deleted first.
        QTimer::singleShot(0, runs, [tracking, name, work, what] {
            fireAndForget(tracked(tracking, name, work()), what);
        });
    });
}

void ClickOnce::connectAction(QAbstractButton *button, QObject *owner, std::function<void()> action,
                              const QString &key)
{
    guard(button);
    const QString name = keyOf(button, key);
    QObject::connect(button, &QAbstractButton::clicked, owner, [owner, name, action = std::move(action)] {
        Runs *runs = Runs::of(owner);
        if (!runs->mayStart(name))
            return;
        runs->begin(name);
        // The run counts as under way during the action, so clicks handled by an event loop inside
        // it, such as a dialog's, are refused.
        action();
        runs->end(name);
    });
}

bool ClickOnce::isRunning(const QObject *owner, const QString &key)
{
    // Looks the table up without creating it; an owner with no clicks yet has nothing running. For
    // a button connected without a key, pass its object name.
    const auto *runs = owner->findChild<Runs *>(runsName, Qt::FindDirectChildrenOnly);
    return runs && runs->isRunning(key);
}

qint64 ClickOnce::now()
{
    return clockNow();
}

void ClickOnce::setClock(std::function<qint64()> now)
{
    // An empty function brings back the built-in clock.
    clock() = std::move(now);
    if (auto *filter = qApp ? qApp->findChild<ClickOnceFilter *>(filterName, Qt::FindDirectChildrenOnly) : nullptr)
        filter->forgetPress();
}

} // namespace velnora
