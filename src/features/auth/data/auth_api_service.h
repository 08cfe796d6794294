#pragma once

#include "features/auth/domain/auth_session.h"
#include "features/auth/domain/auth_user.h"

#include <QCoroTask>
#include <QString>

namespace velnora {

class ApiClient;

// The sign-in resources of the REST API: "auth/login", "auth/me" and "auth/logout".
class AuthApiService {
public:
    explicit AuthApiService(ApiClient &client) : client_(client) {}
    virtual ~AuthApiService() = default;

    // POST "auth/login" without a token; the session in "data".
    virtual QCoro::Task<AuthSession> login(QString email, QString password);
    // GET "auth/me"; the user in "data"."user". The read cache is used only when allowed.
    virtual QCoro::Task<AuthUser> me(QString token, bool allowOfflineCache = true);
    // POST "auth/logout" without a body; the answer is not read.
    virtual QCoro::Task<void> logout(QString token);

private:
    ApiClient &client_;
};

} // namespace velnora
