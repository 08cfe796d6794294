#pragma once

#include "features/account/domain/account_profile.h"

#include <QCoroTask>
#include <QString>

namespace velnora {

class ApiClient;

// The two account resources of the REST API.
class AccountApiService {
public:
    explicit AccountApiService(ApiClient &client) : client_(client) {}

    // GET "account/profile" (read cache allowed); the answer's data.user.
    QCoro::Task<AccountProfile> profile(QString token);
    // POST "account/password"; the answer is not read.
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword, QString confirmation,
                                     QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
