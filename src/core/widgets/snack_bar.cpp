#include "snack_bar.h"

#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace velnora {

namespace {

// The property of a widget that snack bars keep clear of, as of a control.
constexpr char keptClearProperty[] = "snackBarKeepsClear";

// Space kept free between a snack bar and the edges of its area.
constexpr int areaMargin = 16;
// Space kept free between a snack bar and a control beside it.
constexpr int controlGap = 6;
// A snack bar's width over an area: as wide as the area allows up to the most, never narrower
// than the least where the area is wider.
constexpr int mostWidth = 640;
constexpr int leastWidth = 280;

// Whether the user clicks or types into `widget`: a button, a field, a slider, or a tile that
// takes clicks (the pointing hand tells it).
bool takesInput(const QWidget &widget)
{
    if (widget.testAttribute(Qt::WA_TransparentForMouseEvents) || qobject_cast<const QScrollBar *>(&widget))
        return false;
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLineEdit *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QTextEdit *>(&widget) || qobject_cast<const QPlainTextEdit *>(&widget) ||
           qobject_cast<const QAbstractSlider *>(&widget) ||
           (widget.testAttribute(Qt::WA_SetCursor) && widget.cursor().shape() == Qt::PointingHandCursor);
}

// The part of `widget` (inside `host`) that its parents leave in view, in the host's coordinates.
QRect shownIn(const QWidget &widget, const QWidget *host)
{
    QRect shown(widget.mapTo(host, QPoint()), widget.size());
    for (const QWidget *parent = widget.parentWidget(); parent && parent != host; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(host, QPoint()), parent->size());
    return shown;
}

// The widest stretch of [from, to] that none of `blocked` (inclusive ranges) touches.
std::pair<int, int> widestFree(int from, int to, QList<std::pair<int, int>> blocked)
{
    std::sort(blocked.begin(), blocked.end());
    std::pair<int, int> best{from, from - 1};
    auto consider = [&best](int left, int right) {
        if (right - left > best.second - best.first)
            best = {left, right};
    };
    int start = from;
    for (const auto &[left, right] : blocked) {
        if (left > start)
            consider(start, std::min(to, left - 1));
        start = std::max(start, right + 1);
    }
    if (start <= to)
        consider(start, to);
    return best;
}

} // namespace

// The per-host queue of snack bars; a child object of its host widget.
class SnackBarHost : public QObject {
public:
    explicit SnackBarHost(QWidget *host) : QObject(host), host_(host)
    {
        setObjectName(QStringLiteral("snackBarHost"));
        host->installEventFilter(this);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { hideShown(); });
    }

    static SnackBarHost *of(QWidget *widget)
    {
        return widget ? widget->findChild<SnackBarHost *>(QStringLiteral("snackBarHost"), Qt::FindDirectChildrenOnly)
                      : nullptr;
    }

    // The host of `context`: the nearest installed one up the parent chain, else the window's.
    static SnackBarHost *resolve(QWidget *context)
    {
        for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
            if (SnackBarHost *host = of(widget))
                return host;
        }
        if (!context)
            return nullptr;
        return new SnackBarHost(context->window());
    }

    SnackBar *enqueue(const QString &message, SnackBarMode mode, std::chrono::milliseconds duration)
    {
        auto *bar = new SnackBar(message, duration, host_);
        bar->hide();
        // Hiding the shown one leaves the ones waiting behind it: they come first.
        if (mode == SnackBarMode::hideShown)
            removeShown();
        waiting_.append(bar);
        if (!shown_)
            showNext();
        return bar;
    }

    void hideShown()
    {
        removeShown();
        showNext();
    }

    SnackBar *shown() const { return shown_; }
    int waitingCount() const { return int(waiting_.size()); }

    void setBottomInset(int inset)
    {
        bottomInset_ = inset;
        place();
    }

    void setArea(const QList<QWidget *> &areas)
    {
        areas_.clear();
        for (QWidget *area : areas)
            areas_.append(area);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        // A control that moves, comes or goes under the host (a list scrolled, a page rebuilt) may
        // now lie where the shown bar stands.
        if (watchingControls_ && watched != host_ && watched->isWidgetType() && shown_ && watched != shown_.data()) {
            const QEvent::Type type = event->type();
            if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) {
                auto *widget = static_cast<QWidget *>(watched);
                if (host_->isAncestorOf(widget) && !shown_->isAncestorOf(widget))
                    placeSoon();
            }
        }
        // A theme applied to the host (or above it) reaches the host as a new palette.
        if (watched == host_ && event->type() == QEvent::PaletteChange && shown_)
            shown_->followTheme();
        return false;
    }

private:
    void removeShown()
    {
        timer_.stop();
        watchControls(false);
        if (shown_) {
            shown_->hide();
            shown_->deleteLater();
            shown_ = nullptr;
        }
    }

    void showNext()
    {
        if (waiting_.isEmpty())
            return;
        shown_ = waiting_.takeFirst();
        shown_->followTheme();
        place();
        shown_->show();
        shown_->raise();
        watchControls(!areas_.isEmpty());
        timer_.start(shown_->duration());
    }

    void watchControls(bool on)
    {
        if (on == watchingControls_)
            return;
        watchingControls_ = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    // Once per round of events, however many controls moved.
    void placeSoon()
    {
        if (placePending_)
            return;
        placePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                placePending_ = false;
                place();
            },
            Qt::QueuedConnection);
    }

    int barHeight(int width) const
    {
        const int height = shown_->heightForWidth(width);
        return height > 0 ? height : shown_->sizeHint().height();
    }

    // The rectangle the areas span in the host, less the bottom inset; the host without areas.
    QRect areaRect() const
    {
        QRect area;
        for (const QPointer<QWidget> &widget : areas_) {
            if (widget && widget->isVisibleTo(host_))
                area |= QRect(widget->mapTo(host_, QPoint()), widget->size());
        }
        if (area.isEmpty())
            area = host_->rect();
        area.setBottom(area.bottom() - bottomInset_);
        return area;
    }

    // Without an area: full width at the host's bottom edge, as tall as the message needs. Over
    // an area: the lowest place in it where the bar covers no control shown there, as wide as it
    // may be there; failing one, the area's bottom.
    void place()
    {
        if (!shown_ || !host_)
            return;
        const QRect area = areaRect();
        if (areas_.isEmpty()) {
            const int height = barHeight(area.width());
            shown_->setGeometry(0, area.bottom() + 1 - height, area.width(), height);
            shown_->raise();
            return;
        }
        QList<QRect> controls;
        const QList<QWidget *> widgets = host_->findChildren<QWidget *>();
        for (const QWidget *widget : widgets) {
            if (widget == shown_ || !widget->isVisible() || widget->window() != host_->window() ||
                shown_->isAncestorOf(widget) || !SnackBar::staysClearOf(*widget))
                continue;
            const QRect shown = shownIn(*widget, host_);
            if (shown.intersects(area))
                controls.append(shown.adjusted(-controlGap, -controlGap, controlGap, controlGap));
        }
        const int left = area.left() + areaMargin;
        const int right = area.right() - areaMargin;
        const int most = std::max(1, std::min(mostWidth, right - left + 1));
        const int least = std::min(leastWidth, most);
        // Every width from the least up is as tall as this or less.
        const int tallest = barHeight(least);
        for (int bottom = area.bottom() - areaMargin / 2; bottom - tallest + 1 >= area.top();) {
            const int top = bottom - tallest + 1;
            QList<std::pair<int, int>> blocked;
            // Past the lowest top of the controls in the way, if the bar does not fit beside them.
            int above = top - 1;
            for (const QRect &control : std::as_const(controls)) {
                if (control.top() > bottom || control.bottom() < top)
                    continue;
                blocked.append({control.left(), control.right()});
                above = std::max(above, control.top() - 1);
            }
            const auto [from, to] = widestFree(left, right, blocked);
            if (to - from + 1 >= least) {
                const int width = std::min(most, to - from + 1);
                const int height = barHeight(width);
                // Centred over the area where the free stretch allows.
                const int x = std::clamp(area.center().x() - width / 2, from, to - width + 1);
                shown_->setGeometry(x, bottom - height + 1, width, height);
                shown_->raise();
                return;
            }
            bottom = std::min(bottom - 1, above);
        }
        const int height = barHeight(most);
        shown_->setGeometry(area.center().x() - most / 2, area.bottom() + 1 - height, most, height);
        shown_->raise();
    }

    QWidget *host_;
    QPointer<SnackBar> shown_;
    QList<QPointer<SnackBar>> waiting_;
    QTimer timer_;
    int bottomInset_ = 0;
    QList<QPointer<QWidget>> areas_;
    bool watchingControls_ = false;
    bool placePending_ = false;
};

SnackBar::SnackBar(const QString &message, std::chrono::milliseconds duration, QWidget *parent)
    : QFrame(parent), duration_(duration)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    followTheme();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    label_ = new QLabel(message, this);
    label_->setObjectName(QStringLiteral("snackBarText"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    layout->addWidget(label_);
}

void SnackBar::followTheme()
{
    // On the dark theme's near-black ground the grey bar alone hardly shows: a light edge tells it
    // from the page.
    const QString edge = AppTheme::around(parentWidget()).isDark ? QStringLiteral("1px solid #8C8C8C")
                                                                  : QStringLiteral("none");
    const QString sheet = QStringLiteral("#snackBar { background: #323232; border: %1; }"
                                         "#snackBarText { color: white; font-size: 14px; background: transparent; }")
                              .arg(edge);
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

QString SnackBar::message() const
{
    return label_->text();
}

SnackBar *SnackBar::showMessage(QWidget *context, const QString &message, SnackBarMode mode,
                         std::chrono::milliseconds duration)
{
    SnackBarHost *host = SnackBarHost::resolve(context);
    return host ? host->enqueue(message, mode, duration) : nullptr;
}

void SnackBar::hideShown(QWidget *context)
{
    if (SnackBarHost *host = SnackBarHost::resolve(context))
        host->hideShown();
}

SnackBar *SnackBar::shown(QWidget *context)
{
    SnackBarHost *host = SnackBarHost::resolve(context);
    return host ? host->shown() : nullptr;
}

int SnackBar::waitingCount(QWidget *context)
{
    SnackBarHost *host = SnackBarHost::resolve(context);
    return host ? host->waitingCount() : 0;
}

void SnackBar::installHost(QWidget *widget)
{
    if (widget && !SnackBarHost::of(widget))
        new SnackBarHost(widget);
}

void SnackBar::setBottomInset(QWidget *host, int inset)
{
    installHost(host);
    SnackBarHost::of(host)->setBottomInset(inset);
}

void SnackBar::keepClearOf(QWidget *widget)
{
    widget->setProperty(keptClearProperty, true);
}

bool SnackBar::staysClearOf(const QWidget &widget)
{
    return takesInput(widget) || widget.property(keptClearProperty).toBool();
}

void SnackBar::setArea(QWidget *host, const QList<QWidget *> &areas)
{
    installHost(host);
    SnackBarHost::of(host)->setArea(areas);
}

} // namespace velnora
