#pragma once

#include "features/auth/domain/auth_user.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

// Gives the bearer token of the session, or none.
using AccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

// Sign-in, session restore, refresh and sign-out of the panel's account.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    virtual QCoro::Task<AuthUser> login(QString email, QString password, bool rememberMe) = 0;
    virtual QCoro::Task<std::optional<AuthUser>> restoreSession() = 0;
    virtual QCoro::Task<std::optional<AuthUser>> refreshCurrentUser() = 0;
    virtual QCoro::Task<void> logout() = 0;
    virtual QCoro::Task<std::optional<QString>> accessToken() = 0;

    // True when the last online sign-in's token could be kept in memory only: it ends with the
    // run, so the session is not remembered.
    virtual bool tokenKeptForThisRunOnly() const { return false; }

    // `accessToken` as a function value (for the push and incident services).
    AccessTokenProvider accessTokenProvider()
    {
        return [this]() { return accessToken(); };
    }
};

// The token step every remote repository starts its operations with: the session's token, or
// an ApiException "Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın." (status 401, not a
// network failure) when there is none or it is empty, before any request is sent.
QCoro::Task<QString> requireAccessToken(AuthRepository &auth);
QCoro::Task<QString> requireAccessToken(AccessTokenProvider provider);

} // namespace velnora
