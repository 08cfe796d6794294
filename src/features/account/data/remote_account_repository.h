#pragma once

#include "features/account/domain/account_profile.h"

#include <QCoroTask>
#include <QString>

namespace velnora {

class AccountApiService;
class RemoteAuthRepository;

// The account resources with the session's bearer token.
class RemoteAccountRepository {
public:
    RemoteAccountRepository(AccountApiService &api, RemoteAuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<AccountProfile> getProfile();
    // Changes the password on the server, then derives this device's offline verifier of the
    // account from the new password, so that offline sign-in follows the change.
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword, QString confirmation);

private:
    AccountApiService &api_;
    RemoteAuthRepository &auth_;
};

} // namespace velnora
