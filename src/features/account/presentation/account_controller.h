#pragma once

#include "core/change_notifier.h"
#include "features/account/domain/account_profile.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velnora {

class RemoteAccountRepository;

enum class AccountLoadStatus { initial, loading, loaded, error };

// The state of the account pages: the profile with its load status, and the password change.
class AccountController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit AccountController(RemoteAccountRepository &repository, QObject *parent = nullptr);

    // Loads the profile; without `force`, a profile that is loading or loaded is left alone.
    // Never fails: a failure ends in the error status with its text, keeping an earlier profile.
    QCoro::Task<void> loadProfile(bool force = false);
    // True when the server took the change; false when it refused or one is already running.
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword, QString confirmation);

    AccountLoadStatus status() const { return status_; }
    const std::optional<AccountProfile> &profile() const { return profile_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }

private:
    RemoteAccountRepository &repository_;
    AccountLoadStatus status_ = AccountLoadStatus::initial;
    std::optional<AccountProfile> profile_;
    bool isSaving_ = false;
    std::optional<QString> errorMessage_;
};

} // namespace velnora
