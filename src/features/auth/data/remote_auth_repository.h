#pragma once

#include "features/auth/data/auth_repository.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace velnora {

class ApiException;
class AuthApiService;
class LocalDatabase;
class TokenStorage;
struct OfflineAccountRow;

// Signs in against the server, keeps the bearer token (in memory and in token storage), leaves a
// salted password verifier in the local database for offline sign-in, restores a remembered
// session, refreshes the signed-in user and signs out.
class RemoteAuthRepository : public AuthRepository {
public:
    // How long a stored token stays usable after an online sign-in (30 days).
    static constexpr std::chrono::seconds tokenLifetime{2592000};

    RemoteAuthRepository(AuthApiService &api, TokenStorage &tokenStorage, LocalDatabase &database);

    QCoro::Task<AuthUser> login(QString email, QString password, bool rememberMe) override;
    QCoro::Task<std::optional<AuthUser>> restoreSession() override;
    QCoro::Task<std::optional<AuthUser>> refreshCurrentUser() override;
    QCoro::Task<void> logout() override;
    QCoro::Task<std::optional<QString>> accessToken() override;
    bool tokenKeptForThisRunOnly() const override { return tokenForThisRunOnly_; }

    const std::optional<AuthUser> &currentUser() const { return currentUser_; }

    // After the signed-in account's password was changed on the server: its offline verifier on
    // this device is derived again from the new password (fresh salt, remember-me flag kept).
    // Nothing happens without a signed-in user or a verifier row. Never fails: when the new
    // verifier cannot be written, the old one is deleted so the old password stops working.
    QCoro::Task<void> replaceOfflinePassword(QString newPassword);

private:
    QCoro::Task<AuthUser> offlineLogin(QString email, QString password, ApiException onlineFailure);
    QCoro::Task<std::optional<AuthUser>> verifyOffline(QString email, QString password);
    static std::optional<AuthUser> userFromRow(const OfflineAccountRow &row);

    AuthApiService &api_;
    TokenStorage &tokenStorage_;
    LocalDatabase &database_;
    std::optional<QString> currentToken_;
    std::optional<AuthUser> currentUser_;
    bool tokenForThisRunOnly_ = false;
};

} // namespace velnora
