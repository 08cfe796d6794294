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

UpdateController::~UpdateController() = default;

QCoro::Task<void> UpdateController::initialize()
{
    QPointer<UpdateController> self(this);
    co_await check();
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
    if (!silent)
        status_ = UpdateStatus::checking;
    errorMessage_.reset();
    notifyListeners();

    QPointer<UpdateController> self(this);
    std::optional<UpdateStatus> outcome;
    try {
        if (!currentVersion_) {
            const AppVersion running = co_await versionProvider_->current();
            if (!self || disposed_)
                co_return;
            currentVersion_ = running;
        }
        const std::optional<UpdateInfo> found = co_await service_->checkForUpdate(*currentVersion_);
        if (!self || disposed_)
            co_return;
        availableUpdate_ = found;
        outcome = found ? UpdateStatus::available : UpdateStatus::upToDate;
    } catch (const UpdateException &e) {
        if (!self || disposed_)
            co_return;
        errorMessage_ = e.message;
        outcome = UpdateStatus::error;
    } catch (...) {
        if (!self || disposed_)
            co_return;
        errorMessage_ = u"Güncelleme denetimi tamamlanamadı."_s;
        outcome = UpdateStatus::error;
    }
    // A check that ends while an install runs only updates the release it found: the install's
    // own status stays until it ends.
    if (isBusyInstalling()) {
        if (outcome == UpdateStatus::error)
            errorMessage_.reset();
    } else {
        status_ = *outcome;
    }
    notifyListeners();
}

QCoro::Task<void> UpdateController::installRelease(UpdateInfo release, bool rollback)
{
    if (disposed_ || isBusyInstalling())
        co_return;
    status_ = UpdateStatus::downloading;
    errorMessage_.reset();
    progress_ = 0;
    notifyListeners();

    QPointer<UpdateController> self(this);
    try {
        if (release.delivery == UpdateDelivery::appStore) {
            status_ = UpdateStatus::installing;
            notifyListeners();
            co_await installer_->openStore(release);
        } else {
            const QString package = co_await service_->download(release, [self](double value) {
                if (!self || self->disposed_)
                    return;
                self->progress_ = value;
                self->notifyListeners();
            });
            if (!self || disposed_)
                co_return;
            status_ = UpdateStatus::installing;
            notifyListeners();
            co_await installer_->launch(release, package, rollback);
        }
        co_return;
    } catch (const UpdateException &e) {
        if (!self || disposed_)
            co_return;
        errorMessage_ = e.message;
    } catch (...) {
        if (!self || disposed_)
            co_return;
        errorMessage_ = u"Güncelleme kurulumu başlatılamadı."_s;
    }
    status_ = UpdateStatus::error;
    notifyListeners();
}

QCoro::Task<void> UpdateController::installAvailableUpdate()
{
    if (!availableUpdate_)
        co_return;
    co_await installRelease(*availableUpdate_);
}

void UpdateController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    if (timer_)
        timer_->stop();
    service_->dispose();
}

} // namespace velnora
