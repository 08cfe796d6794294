/*
 * Runs an asynchronous composition step and shows one of three views in a stack: loading, failure
 * or the finished root view. The constructor and retry both start compose with a fresh run number,
 * and compose reports its outcome through setPhase. That number is the shared guard: a run whose
 * number is no longer current drops its result. The root view is added to the stack only after a
 * success, and is deleted at the end of the run or with the window.
 */
#include "app/velnora_bootstrap.h"

#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/async/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/theme/icon_font.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velnora {

namespace {

// Returns the outer view for the stack and hands back, through `column`, the layout of the 400
// wide inner box that the caller fills. Equal stretches above and below keep that box centred
// vertically.
QWidget *centredColumn(QWidget *parent, const char *name, QVBoxLayout *&column)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setProperty("surface", QStringLiteral("page"));
    view->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(24, 32, 24, 32);
    outer->addStretch(1);
    auto *inner = new QWidget(view);
    inner->setFixedWidth(400);
    inner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return view;
}

QLabel *logo(QWidget *parent)
{
    auto *label = brandLogoLabel(QString::fromLatin1(darkLogoResource), QSize(220, 64), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

VelnoraBootstrap::VelnoraBootstrap(Composer composer, QWidget *parent)
    : QWidget(parent), composer_(std::move(composer))
{
    setObjectName(QStringLiteral("velnoraBootstrap"));
    setWindowTitle(QStringLiteral("VELNORA"));
    const AppTheme theme = AppTheme::light();
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    QVBoxLayout *column = nullptr;
    composingView_ = centredColumn(this, "bootstrapLoadingView", column);
    column->addWidget(logo(composingView_), 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(new Spinner(32, 3, theme.primary, composingView_), 0, Qt::AlignHCenter);
    stack_->addWidget(composingView_);

    // The same variable now points to the failure view's layout; everything added from here on
    // lands there.
    failureView_ = centredColumn(this, "bootstrapFailureView", column);
    column->addWidget(logo(failureView_), 0, Qt::AlignHCenter);
    column->addSpacing(32);
    auto *icon = new QLabel(failureView_);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::materialPixmap(MaterialSymbol::errorOutline, 32, theme.error));
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 28px; }").arg(theme.errorContainer.name()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    TextStyle titleStyle = theme.title;
    titleStyle.pixelSize = 20;
    auto *title = new QLabel(QStringLiteral("VELNORA başlatılamadı."), failureView_);
    title->setObjectName(QStringLiteral("bootstrapFailureTitle"));
    AppTheme::applyTextStyle(*title, titleStyle);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto *text = new QLabel(QStringLiteral("Lütfen tekrar deneyin. Sorun devam ederse destek ekibine bildirin."),
                            failureView_);
    text->setObjectName(QStringLiteral("bootstrapFailureText"));
    text->setWordWrap(true);
    AppTheme::applyTextStyle(*text, theme.body);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addSpacing(24);
    auto *retryButton = new QPushButton(QStringLiteral("Tekrar Dene"), failureView_);
    retryButton->setObjectName(QStringLiteral("bootstrapRetryButton"));
    retryButton->setProperty("variant", QStringLiteral("filled"));
    retryButton->setIcon(IconFont::materialIcon(MaterialSymbol::refresh, theme.onPrimary));
    retryButton->setIconSize(QSize(20, 20));
    retryButton->setMinimumHeight(54);
    column->addWidget(retryButton);
    stack_->addWidget(failureView_);
    connect(retryButton, &QPushButton::clicked, this, &VelnoraBootstrap::retry);

    stack_->setCurrentWidget(composingView_);
    // This comes last because a coroutine of this type runs at once up to its first suspension:
    // compose may already switch the stack, so both views must exist. An outcome reached that
    // early emits phaseChanged before a caller can connect to it.
    fireAndForget(compose(++run_), "the composition step");
}

// After endRun the guarded pointer is already null, and deleting it again does nothing.
VelnoraBootstrap::~VelnoraBootstrap()
{
    // The root view (and with it every service) goes before the bootstrap's own views.
    delete app_;
}

// Null until a composition has succeeded, and null again after endRun, even though the phase then
// still reads ready.
VelnoraApp *VelnoraBootstrap::app() const
{
    return app_;
}

// Raising the number makes a pending compose(1) find run_ at 2 and return, which destroys the
// services it received. The ended flag keeps a later retry from starting another run.
void VelnoraBootstrap::endRun()
{
    hide();
    ended_ = true;
    ++run_; // a composition still running ends unused
    delete app_;
}

// Allowed while a composition is still running: the newer run replaces it, and the older result is
// dropped even if it succeeded.
void VelnoraBootstrap::retry()
{
    if (phase_ == Phase::ready || ended_)
        return;
    // Set before compose starts, since a run that finishes at once would otherwise have its
    // outcome overwritten by composing.
    setPhase(Phase::composing);
    fireAndForget(compose(++run_), "the composition step");
}

QCoro::Task<void> VelnoraBootstrap::compose(int run)
{
    // The window may be destroyed while the coroutine is suspended; this local guard lives in the
    // coroutine's frame and shows that afterwards.
    QPointer<VelnoraBootstrap> self(this);
    std::unique_ptr<AppServices> services;
    bool failed = false;
    try {
        services = co_await composer_();
    } catch (const std::exception &error) {
        qWarning("VELNORA could not start: %s", error.what());
        failed = true;
    } catch (...) {
        failed = true;
    }
    // The guard is tested first, because reading run_ goes through `this`, which may be gone.
    if (!self || run != run_)
        co_return; // the window is gone, or a newer run replaced this one
    // A composer that returns null without throwing counts as a failure as well.
    if (failed || !services) {
        setPhase(Phase::failed);
        co_return;
    }
    // The root view is created and made current before the phase changes, so a receiver of
    // phaseChanged already finds it through app().
    app_ = new VelnoraApp(std::move(services), this);
    stack_->addWidget(app_);
    stack_->setCurrentWidget(app_);
    setPhase(Phase::ready);
}

// Switches the stack for composing and failed only; for ready, compose has already put the root
// view in front. The signal goes out last, when phase and view agree.
void VelnoraBootstrap::setPhase(Phase phase)
{
    phase_ = phase;
    if (phase == Phase::composing)
        stack_->setCurrentWidget(composingView_);
    else if (phase == Phase::failed)
        stack_->setCurrentWidget(failureView_);
    emit phaseChanged(phase);
}

} // namespace velnora
