#pragma once

#include "core/change_notifier.h"
#include "core/update/app_version.h"
#include "core/update/update_info.h"
#include "core/update/update_status.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace velnora {

class UpdateService;
class UpdateInstaller;

// Behind everything the user sees of the self-update: the check at start and every six hours,
// the running version, the newer release, and an install (update or rollback) with its progress.
class UpdateController : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds defaultCheckInterval{21600};

    UpdateController(std::unique_ptr<UpdateService> service, std::unique_ptr<UpdateInstaller> installer,
                     std::unique_ptr<AppVersionProvider> versionProvider,
                     std::chrono::milliseconds checkInterval = defaultCheckInterval, QObject *parent = nullptr);
    ~UpdateController() override;

    UpdateStatus status() const { return status_; }
    const std::optional<AppVersion> &currentVersion() const { return currentVersion_; }
    const std::optional<UpdateInfo> &availableUpdate() const { return availableUpdate_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    double progress() const { return progress_; }
    bool isBusyInstalling() const { return status_ == UpdateStatus::downloading || status_ == UpdateStatus::installing; }
    bool hasPeriodicCheck() const { return timer_ != nullptr && timer_->isActive(); }

    QCoro::Task<void> initialize();
    QCoro::Task<void> check(bool silent = false);
    QCoro::Task<void> installRelease(UpdateInfo release, bool rollback = false);
    QCoro::Task<void> installAvailableUpdate();
    void dispose();

private:
    std::unique_ptr<UpdateService> service_;
    std::unique_ptr<UpdateInstaller> installer_;
    std::unique_ptr<AppVersionProvider> versionProvider_;
    std::chrono::milliseconds checkInterval_;
    QTimer *timer_ = nullptr;
    bool disposed_ = false;

    UpdateStatus status_ = UpdateStatus::idle;
    std::optional<AppVersion> currentVersion_;
    std::optional<UpdateInfo> availableUpdate_;
    std::optional<QString> errorMessage_;
    double progress_ = 0;
    // The release an install is downloading or handing over; its package is kept.
    std::optional<AppVersion> installing_;

    void discardRunningPackage(const AppVersion &running);
};

} // namespace velnora
