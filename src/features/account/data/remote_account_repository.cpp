/*
 * Obtains an access token from the auth repository before each account call and passes it on to
 * the API service.
 */
#include "features/account/data/remote_account_repository.h"

#include "features/account/data/account_api_service.h"
#include "features/auth/data/remote_auth_repository.h"

namespace velnora {

QCoro::Task<AccountProfile> RemoteAccountRepository::getProfile()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.profile(token);
}

QCoro::Task<void> RemoteAccountRepository::changePassword(QString currentPassword, QString newPassword,
                                                          QString confirmation)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.changePassword(currentPassword, newPassword, confirmation, token);
    // Reached only when the server call did not throw, so a refused change leaves the offline
    // verifier on the old password.
    co_await auth_.replaceOfflinePassword(newPassword);
}

} // namespace velnora
