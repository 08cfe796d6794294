#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include <chrono>

class QLabel;
class QTimer;

namespace velnora {

class SnackBarHost;

// How a new snack bar treats the one on screen.
enum class SnackBarMode {
    hideShown,  // the shown one goes at once; the new one follows the ones already waiting
    afterShown, // the new one waits until the shown one (and any waiting before it) has gone
};

// A short message at the bottom of a host widget, gone after its duration.
//
// The host is the nearest widget, from the given one up, that carries a snack bar host
// (`SnackBar::installHost`), else the given widget's window. Each host shows one snack bar at a
// time and keeps the others in order. A host given an area (`SnackBar::setArea`) shows its snack
// bars over that area only, at the lowest place where they cover no control shown there, and
// moves them whenever the controls under them move.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // Shows `message` on the host of `context`. Returns the snack bar, which may wait before it
    // is shown (afterShown) and deletes itself once it has gone.
    static SnackBar *showMessage(QWidget *context, const QString &message, SnackBarMode mode = SnackBarMode::hideShown,
                          std::chrono::milliseconds duration = defaultDuration);
    // Removes the snack bar on screen of the host of `context`, if any; the next one waiting follows.
    static void hideShown(QWidget *context);
    // The snack bar on screen of the host of `context`, or none.
    static SnackBar *shown(QWidget *context);
    // How many snack bars wait behind the one on screen.
    static int waitingCount(QWidget *context);

    // Makes `widget` the host of the snack bars shown from it and from the widgets inside it.
    static void installHost(QWidget *widget);
    // Keeps snack bars `inset` pixels above the bottom edge of the host's area (for a bottom bar).
    static void setBottomInset(QWidget *host, int inset);
    // Shows the snack bars of `host` over the rectangle that `areas` (widgets inside the host)
    // span together, clear of every control shown there.
    static void setArea(QWidget *host, const QList<QWidget *> &areas);
    // Keeps snack bars off `widget` as off a control (an amount the user must read while one shows).
    static void keepClearOf(QWidget *widget);
    // Whether snack bars stay off `widget`: it takes input, or it was kept clear of.
    static bool staysClearOf(const QWidget &widget);

    QString message() const;
    std::chrono::milliseconds duration() const { return duration_; }

private:
    friend class SnackBarHost;
    SnackBar(const QString &message, std::chrono::milliseconds duration, QWidget *parent);
    // The bar's colours for the theme its host shows.
    void followTheme();

    QLabel *label_ = nullptr;
    std::chrono::milliseconds duration_;
};

} // namespace velnora
