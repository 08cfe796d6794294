/*
 * Runs the self-update as a small state machine whose status, error and progress are announced
 * through notifyListeners. initialize() makes the first check and then starts a timer for silent
 * ones; check() asks the service for a newer release, and installRelease() downloads it and hands
 * it to the installer, or opens the store. These coroutines share the members across their
 * suspensions, so each tests after an await that the controller still exists and is not disposed
 * before it touches them.
 */
#include "core/update/update_controller.h"

#include "core/async/fire_and_forget.h"
#include "core/update/update_exception.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"

#include <QPointer>

namespace velnora {

using namespace Qt::StringLiterals;

UpdateController::UpdateController(std::unique_ptr<UpdateService> service, std::unique_ptr<UpdateInstaller> installer,
                                   std::unique_ptr<AppVersionProvider> versionProvider,
                                   std::chrono::milliseconds checkInterval, QObject *parent)
    : ChangeNotifier(parent), service_(std::move(service)), installer_(std::move(installer)),
      versionProvider_(std::move(versionProvider)), checkInterval_(checkInterval)
{
}

// Defined here because the header only forward-declares the service and installer, and unique_ptr
// needs the full types to delete them.
UpdateController::~UpdateController() = default;

QCoro::Task<void> UpdateController::initialize()
{
    QPointer<UpdateController> self(this);
    co_await check();
    // A second initialize() may have made the timer during the wait; testing timer_ keeps it to
    // one.
    if (!self || disposed_ || timer_)
        co_return;
    timer_ = new QTimer(this);
    timer_->setInterval(checkInterval_);
    connect(timer_, &QTimer::timeout, this, [this] { fireAndForget(check(true), "periodic update check"); });
    timer_->start();
}

QCoro::Task<void> UpdateController::check(bool silent)
{
    if (disposed_ || status_ == UpdateStatus::checking || isBusyInstalling())
        co_return;
    // A silent check leaves the shown status in place until its result is known.
    if (!silent)
        status_ = UpdateStatus::checking;
    errorMessage_.reset();
    notifyListeners();

    // No co_return inside a handler: g++ 12 destroys the frame's locals twice there.
    QPointer<UpdateController> self(this);
    std::optional<QString> failure;
    std::optional<UpdateInfo> found;
    try {
        // The version is read once and kept. If reading it throws, the next check tries again.
        if (!currentVersion_) {
            const AppVersion running = co_await versionProvider_->current();
            if (self && !disposed_) {
                currentVersion_ = running;
                discardRunningPackage(running);
            }
        }
        if (self && !disposed_)
            found = co_await service_->checkForUpdate(*currentVersion_);
    } catch (const UpdateException &e) {
        failure = e.message;
    } catch (...) {
        failure = u"Güncelleme denetimi tamamlanamadı."_s;
    }
    if (!self || disposed_)
        co_return;
    // A failed check keeps the release found earlier, while a successful one that finds nothing
    // clears it.
    if (!failure)
        availableUpdate_ = found;
    // A check that ends while an install runs only updates the release it found: the install's
    // own status stays until it ends.
    if (!isBusyInstalling()) {
        errorMessage_ = failure;
        status_ = failure ? UpdateStatus::error : (found ? UpdateStatus::available : UpdateStatus::upToDate);
    }
    notifyListeners();
}

// The release is taken by value because a check ending during the download may replace
// availableUpdate_, from which it can come.
QCoro::Task<void> UpdateController::installRelease(UpdateInfo release, bool rollback)
{
    if (disposed_ || isBusyInstalling())
        co_return;
    status_ = UpdateStatus::downloading;
    errorMessage_.reset();
    progress_ = 0;
    // Set before the first await, so that a check still running does not discard the package being
    // fetched.
    installing_ = release.version;
    notifyListeners();

    QPointer<UpdateController> self(this);
    std::optional<QString> failure;
    try {
        if (release.delivery == UpdateDelivery::appStore) {
            status_ = UpdateStatus::installing;
            notifyListeners();
            co_await installer_->openStore(release);
        } else {
            // A named callback: g++ 12 mishandles temporaries in the arguments of an awaited call.
            std::function<void(double)> onProgress = [self](double value) {
                if (!self || self->disposed_)
                    return;
                self->progress_ = value;
                self->notifyListeners();
            };
            const QString package = co_await service_->download(release, onProgress);
            // Disposal during the download ends the run here, before the installer is launched.
            if (self && !disposed_) {
                status_ = UpdateStatus::installing;
                notifyListeners();
                co_await installer_->launch(release, package, rollback);
            }
        }
    } catch (const UpdateException &e) {
        failure = e.message;
    } catch (...) {
        failure = u"Güncelleme kurulumu başlatılamadı."_s;
    }
    if (!self || disposed_)
        co_return;
    installing_.reset();
    // The status stays at installing, so isBusyInstalling() keeps turning away further checks and
    // installs.
    if (!failure)
        co_return; // success: the run ends, the dashboard goes with it
    errorMessage_ = failure;
    status_ = UpdateStatus::error;
    notifyListeners();
}

QCoro::Task<void> UpdateController::installAvailableUpdate()
{
    if (!availableUpdate_)
        co_return;
    co_await installRelease(*availableUpdate_);
}

// The running version's package has served: the updater unpacked it before it started this
// version. An install of that same release in progress keeps it.
void UpdateController::discardRunningPackage(const AppVersion &running)
{
    // The comparison includes the build: installing 2.0.0+5 while 2.0.0+4 runs does not hold back
    // the discard.
    if (installing_ && installing_->compareTo(running) == 0)
        return;
    service_->discardPackage(running);
}

void UpdateController::dispose()
{
    if (disposed_)
        return;
    // Set before the service is disposed, so a coroutine that resumes because of it already sees
    // the flag.
    disposed_ = true;
    if (timer_)
        timer_->stop();
    service_->dispose();
}

} // namespace velnora
