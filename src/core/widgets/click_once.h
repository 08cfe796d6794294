#pragma once

#include "core/async/fire_and_forget.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <utility>

class QAbstractButton;
class QObject;

namespace velnora {

// The clicks of a button that starts work (a call to the server, a print, a dialog that does
// one): one click acts once.
// - While work started under a key of an owner runs, further clicks and key presses of every
//   button under that key are ignored, also of one rebuilt in its place under the same name.
//   So is a second click within the desktop's double-click interval of the one that acted: the
//   second half of a double click.
// - A guarded button that appears where the user has just pressed another (one that took the
//   place of the button pressed) ignores the mouse for the double-click interval after it
//   appears.
// - A guarded button that appears after a key press that activates a control (Space, Enter)
//   ignores those keys until the double-click interval of that press has passed: the focus that
//   stays on the button built in place of the one used takes no second press.
// A product tile, whose every tap adds a line, does not go through here.
class ClickOnce {
public:
    // When the work starts: within the click, or once the click has been handled (for work that
    // rebuilds what holds the button at once).
    enum class Start { withClick, afterClick };

    // Starts `work()` (which answers a QCoro::Task) on a click of `button`, unless work under
    // `key` of `owner` runs or has just been started by a click; `what` names it in a failure
    // report. An empty key is the button's object name. The button is guarded. `work` is called
    // at the start and must not be a coroutine itself (its captures would go with the button).
    template <typename Work>
    static void connect(QAbstractButton *button, QObject *owner, Work work, const char *what,
                        Start start = Start::withClick, const QString &key = QString())
    {
        connectTask(button, owner, std::function<QCoro::Task<void>()>([work = std::move(work)] {
                        return detach(work());
                    }),
                    what, start, key);
    }

    // Calls `action` on a click of `button` under the same rule, for work that is done when
    // `action` returns (e.g. it starts a call that the page tracks itself).
    static void connectAction(QAbstractButton *button, QObject *owner, std::function<void()> action,
                              const QString &key = QString());

    // Only the guard against appearing under the pointer, for a button whose clicks may repeat.
    static void guard(QAbstractButton *button);

    // Whether work under `key` of `owner` runs.
    static bool isRunning(const QObject *owner, const QString &key);

    // The time source of the double-click guards (these and the dialogs' backdrop), in
    // milliseconds of a monotonic clock; none restores the system's. Tests drive it by hand.
    static void setClock(std::function<qint64()> now);
    static qint64 now();

private:
    template <typename T>
    static QCoro::Task<void> detach(QCoro::Task<T> task)
    {
        co_await std::move(task);
    }

    static void connectTask(QAbstractButton *button, QObject *owner, std::function<QCoro::Task<void>()> work,
                            const char *what, Start start, const QString &key);
};

} // namespace velnora
