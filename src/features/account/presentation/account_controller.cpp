/*
 * Holds the load and save state for the pages and notifies listeners when work starts and again
 * when it ends. Both operations set their busy state, await the repository, turn an exception into
 * text and then store the outcome. They share errorMessage_, so starting either one clears the
 * text left by the other.
 */
#include "features/account/presentation/account_controller.h"

#include "core/network/api_exception.h"
#include "features/account/data/remote_account_repository.h"

#include <QPointer>

namespace velnora {

using namespace Qt::StringLiterals;

AccountController::AccountController(RemoteAccountRepository &repository, QObject *parent)
    : ChangeNotifier(parent), repository_(repository)
{
}

QCoro::Task<void> AccountController::loadProfile(bool force)
{
    if (!force && (status_ == AccountLoadStatus::loading || status_ == AccountLoadStatus::loaded))
        co_return;
    status_ = AccountLoadStatus::loading;
    errorMessage_.reset();
    notifyListeners();

    // The controller can be deleted while this coroutine is suspended. The guard and both results
    // are locals of the coroutine, so they can be examined afterwards without touching a member.
    QPointer<AccountController> self(this);
    std::optional<AccountProfile> loaded;
    QString failure;
    try {
        loaded = co_await repository_.getProfile();
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = u"Hesap bilgileri alınamadı."_s;
    }
    if (!self)
        co_return;
    if (loaded) {
        profile_ = std::move(loaded);
        status_ = AccountLoadStatus::loaded;
    } else {
        errorMessage_ = failure;
        status_ = AccountLoadStatus::error;
    }
    notifyListeners();
}

QCoro::Task<bool> AccountController::changePassword(QString currentPassword, QString newPassword,
                                                    QString confirmation)
{
    if (isSaving_)
        co_return false;
    // Set before the first suspension, so a second call made while this one waits is turned away
    // above.
    isSaving_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<AccountController> self(this);
    bool ok = false;
    QString failure;
    try {
        co_await repository_.changePassword(currentPassword, newPassword, confirmation);
        ok = true;
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = u"Şifre güncellenemedi."_s;
    }
    if (!self)
        co_return ok;
    if (!ok)
        errorMessage_ = failure;
    isSaving_ = false;
    notifyListeners();
    co_return ok;
}

} // namespace velnora
