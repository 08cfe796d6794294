/*
 * Runs the repository's coroutines for the user interface and turns their outcome into a status, a
 * user and an error text. The fields are set before the listeners are notified, so a listener
 * reads a finished state. A sign-in notifies twice, once as authenticating before its request and
 * once with the result. The coroutines watch themselves through a QPointer, because the controller
 * may be deleted while an await is pending.
 */
#include "features/auth/presentation/auth_controller.h"

#include "core/network/api_exception.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"

#include <QPointer>

namespace velnora {

using namespace Qt::StringLiterals;

AuthController::AuthController(AuthRepository &repository, DeviceUnregisterStep unregisterDevice, QObject *parent)
    : ChangeNotifier(parent), repository_(repository), unregisterDevice_(std::move(unregisterDevice))
{
}

QCoro::Task<void> AuthController::restoreSession()
{
    QPointer<AuthController> self(this);
    std::optional<AuthUser> restored;
    std::optional<QString> failureMessage;
    try {
        restored = co_await repository_.restoreSession();
    } catch (const ApiException &error) {
        failureMessage = error.message;
    } catch (...) {
        failureMessage = u"Oturum kontrolü tamamlanamadı."_s;
    }
    // From the await on, the members may be gone, so this test comes before the first use of them.
    // The local variables live in the coroutine frame and stay valid.
    if (!self)
        co_return;
    if (failureMessage) {
        errorMessage_ = failureMessage;
        status_ = AuthStatus::unauthenticated;
    } else if (restored) {
        user_ = restored;
        status_ = AuthStatus::authenticated;
    } else {
        status_ = AuthStatus::unauthenticated;
    }
    notifyListeners();
}

QCoro::Task<void> AuthController::login(QString email, QString password, bool rememberMe)
{
    QPointer<AuthController> self(this);
    errorMessage_.reset();
    status_ = AuthStatus::authenticating;
    notifyListeners();

    std::optional<AuthUser> signedIn;
    std::optional<QString> failureMessage;
    try {
        signedIn = co_await repository_.login(email, password, rememberMe);
    } catch (const ApiException &error) {
        failureMessage = error.message;
    } catch (const TokenStorageError &error) {
        failureMessage = error.message; // the keyring's own cause
    } catch (...) {
        failureMessage = u"Beklenmeyen bir hata oluştu. Lütfen tekrar deneyin."_s;
    }
    if (!self)
        co_return;
    if (signedIn) {
        user_ = signedIn;
        status_ = AuthStatus::authenticated;
        // The flag outlives the notice: once given, a second sign-in through this controller does
        // not raise it again, even after takeSignInNotice has emptied the text.
        if (!signInNoticeGiven_ && repository_.tokenKeptForThisRunOnly()) {
            signInNoticeGiven_ = true;
            signInNotice_ = u"Oturum anahtarlığa kaydedilemedi. Bu oturum yalnızca uygulama açıkken geçerli; bir "
                            u"sonraki açılışta yeniden giriş yapmanız gerekecek."_s;
        }
    } else {
        errorMessage_ = failureMessage;
        status_ = AuthStatus::unauthenticated;
    }
    notifyListeners();
}

QCoro::Task<void> AuthController::logout()
{
    QPointer<AuthController> self(this);
    errorMessage_.reset();

    std::optional<QString> failureMessage;
    std::exception_ptr otherFailure;
    try {
        // Comes first, while the session still has its token; the repository's logout drops it. An
        // empty function means that there is no such step.
        if (unregisterDevice_)
            co_await unregisterDevice_();
        co_await repository_.logout();
    } catch (const ApiException &error) {
        failureMessage = error.message;
    } catch (...) {
        otherFailure = std::current_exception();
    }
    // The user interface ends signed out even after a failure. An ApiException becomes the error
    // text, while another exception is rethrown once the listeners know.
    if (self) {
        if (failureMessage)
            errorMessage_ = failureMessage;
        user_.reset();
        status_ = AuthStatus::unauthenticated;
        notifyListeners();
    }
    if (otherFailure)
        std::rethrow_exception(otherFailure);
}

QCoro::Task<void> AuthController::refreshCurrentUser()
{
    QPointer<AuthController> self(this);
    std::optional<AuthUser> refreshed;
    try {
        refreshed = co_await repository_.refreshCurrentUser();
    } catch (const ApiException &) {
        co_return; // the refresh ignores server errors
    }
    if (!self || !refreshed)
        co_return;
    if (refreshed == user_) {
        // Without a token the repository answers from memory: the same user, nothing re-read.
        const std::optional<QString> token = co_await repository_.accessToken();
        if (!self || !token || token->isEmpty())
            co_return;
    }
    // Also reached when the server sent an equal user, so the listeners hear of a successful
    // re-read even without a change.
    user_ = refreshed;
    notifyListeners();
}

} // namespace velnora
