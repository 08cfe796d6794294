#pragma once

#include "core/change_notifier.h"
#include "features/auth/domain/auth_user.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace velnora {

class AuthRepository;

enum class AuthStatus { initializing, unauthenticated, authenticating, authenticated };

// The session of the process: the root view chooses the start-up view, the sign-in page or the
// dashboard from `status`; whenever it is authenticated, `user` is present.
class AuthController : public ChangeNotifier {
    Q_OBJECT
public:
    // Run before signing out (the push service's device unregistration).
    using DeviceUnregisterStep = std::function<QCoro::Task<void>()>;

    AuthController(AuthRepository &repository, DeviceUnregisterStep unregisterDevice, QObject *parent = nullptr);

    AuthStatus status() const { return status_; }
    const std::optional<AuthUser> &user() const { return user_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    // Once in a run, after a sign-in whose session ends with the run (no keyring to keep it):
    // the text that says so. Taking it leaves none.
    std::optional<QString> takeSignInNotice() { return std::exchange(signInNotice_, std::nullopt); }

    QCoro::Task<void> restoreSession();
    QCoro::Task<void> login(QString email, QString password, bool rememberMe);
    QCoro::Task<void> logout();
    QCoro::Task<void> refreshCurrentUser();

private:
    AuthRepository &repository_;
    DeviceUnregisterStep unregisterDevice_;
    AuthStatus status_ = AuthStatus::initializing;
    std::optional<AuthUser> user_;
    std::optional<QString> errorMessage_;
    std::optional<QString> signInNotice_;
    bool signInNoticeGiven_ = false;
};

} // namespace velnora
