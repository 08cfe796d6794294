#include "snack_bar.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QTimer>

namespace velnora {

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        // A theme applied to the host (or above it) reaches the host as a new palette.
        if (watched == host_ && event->type() == QEvent::PaletteChange && shown_)
            shown_->followTheme();
        return false;
    }

private:
    void removeShown()
    {
        timer_.stop();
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
        timer_.start(shown_->duration());
    }

    // Full width at the host's bottom edge, as tall as the message needs.
    void place()
    {
        if (!shown_ || !host_)
            return;
        const int width = host_->width();
        const int height = shown_->heightForWidth(width) > 0 ? shown_->heightForWidth(width)
                                                              : shown_->sizeHint().height();
        shown_->setGeometry(0, host_->height() - bottomInset_ - height, width, height);
        shown_->raise();
    }

    QWidget *host_;
    QPointer<SnackBar> shown_;
    QList<QPointer<SnackBar>> waiting_;
    QTimer timer_;
    int bottomInset_ = 0;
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

} // namespace velnora
