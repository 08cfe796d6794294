/*
 * Ties server sign-in, the credential store and the local database into one session. An online
 * sign-in writes the token, then the offline verifier, then the active scope; a later sign-in
 * whose server failure allows local data is checked against that verifier. The token and user in
 * memory are the shared state: accessToken prefers them to storage, and logout or a sign-in whose
 * local save fails clears them. Where the follow-up to an exception must be awaited, the exception
 * is first kept in a variable, because co_await is not allowed in a handler.
 */
#include "features/auth/data/remote_auth_repository.h"

#include "core/network/api_exception.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_api_service.h"
#include "features/auth/data/password_verifier.h"

#include <QDateTime>
#include <QJsonDocument>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

std::optional<QByteArray> fromBase64(const QString &text)
{
    // Damaged text gives no value rather than the bytes that could be read. An empty text still
    // decodes to an empty array.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QString offlineFailureMessage(const ApiException &online)
{
    // A status code means that the server answered, so the message names it, as in "HTTP 503";
    // without one the message says it was not reached.
    const QString reason = online.statusCode
                               ? u"VELNORA sunucusu hata verdi (HTTP "_s + QString::number(*online.statusCode) + u")."_s
                               : u"VELNORA sunucusuna ulaşılamadı."_s;
    return reason + u" Bu cihazda çevrimdışı giriş de doğrulanamadı. Şifrenizi kontrol edin veya başka bir internet "
                    u"bağlantısıyla tekrar deneyin."_s;
}

bool isUnauthorized(const ApiException &error)
{
    return error.statusCode && *error.statusCode == 401;
}

} // namespace

RemoteAuthRepository::RemoteAuthRepository(AuthApiService &api, TokenStorage &tokenStorage, LocalDatabase &database)
    : api_(api), tokenStorage_(tokenStorage), database_(database)
{
}

QCoro::Task<AuthUser> RemoteAuthRepository::login(QString email, QString password, bool rememberMe)
{
    // The offline attempt at the end is reached only through the handler that fills this, so the
    // dereference there has a value.
    std::optional<ApiException> localDataFailure;
    try {
        // Reset before the request, so that a failed attempt does not leave the answer of an
        // earlier sign-in standing.
        tokenForThisRunOnly_ = false;
        const AuthSession session = co_await api_.login(email, password);
        currentToken_ = session.token;
        currentUser_ = session.user;
        bool tokenWritten = false;
        std::exception_ptr localFailure;
        try {
            // The expiry counts from this device's clock, 2592000 seconds from now. The server's
            // own "expires_at" is not carried in AuthSession.
            const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(tokenLifetime.count());
            co_await tokenStorage_.write(session.token, expiresAt, email);
            tokenWritten = true;
            // Without a keyring the token ends with the run: the session cannot be remembered.
            const bool forThisRunOnly = tokenStorage_.isMemoryOnly();

            const QByteArray salt = PasswordVerifier::newSalt();
            const QByteArray key =
                co_await PasswordVerifier::deriveKeyInBackground(password, salt, LocalDatabase::verifierIterations);
            // The row holds its own copy of the user, from which an offline sign-in or
            // restoreSession rebuilds it without the server. The remember flag is dropped for a
            // memory-only token, since the next run would find the row but no token.
            co_await database_.saveOfflineAccount(session.user.customerId, email, QString::fromLatin1(key.toBase64()),
                                                  rememberMe && !forThisRunOnly, QString::fromLatin1(salt.toBase64()),
                                                  session.user.toJson());
            co_await database_.setActiveScope(session.user.customerId);
            tokenForThisRunOnly_ = forThisRunOnly;
        } catch (...) {
            // The sign-in failed after all: keep nothing of it in memory, nor its token in the
            // credential store (deleted below: a handler cannot await).
            currentToken_.reset();
            currentUser_.reset();
            localFailure = std::current_exception();
        }
        if (localFailure) {
            if (tokenWritten) {
                try {
                    co_await tokenStorage_.deleteToken();
                } catch (const std::exception &error) {
                    // Only logged, so that the caller still gets the error that broke the sign-in.
                    qWarning("token of a failed sign-in not deleted: %s", error.what());
                }
            }
            std::rethrow_exception(localFailure);
        }
        co_return session.user;
    } catch (const ApiException &error) {
        if (!error.allowsLocalData())
            throw;
        localDataFailure = error;
    }
    co_return co_await offlineLogin(email, password, *localDataFailure);
}

QCoro::Task<AuthUser> RemoteAuthRepository::offlineLogin(QString email, QString password, ApiException onlineFailure)
{
    const std::optional<AuthUser> user = co_await verifyOffline(email, password);
    // The status and the network flag of the online failure are passed on, so a caller can still
    // tell a server error from a lost connection.
    if (!user)
        throw ApiException(offlineFailureMessage(onlineFailure), onlineFailure.statusCode,
                           onlineFailure.isNetworkError);
    // Storage may have no token. The offline sign-in stands all the same, and accessToken then
    // asks storage again by the user's e-mail.
    currentToken_ = co_await tokenStorage_.read(email);
    currentUser_ = *user;
    co_await database_.setActiveScope(user->customerId);
    co_return *user;
}

QCoro::Task<std::optional<AuthUser>> RemoteAuthRepository::verifyOffline(QString email, QString password)
{
    const std::optional<OfflineAccountRow> row = co_await database_.offlineAccount(email.trimmed().toLower());
    if (!row)
        co_return std::nullopt;
    const std::optional<QByteArray> salt = fromBase64(row->passwordSalt);
    const std::optional<QByteArray> storedKey = fromBase64(row->passwordHash);
    // An empty stored key must not reach the comparison, where it would equal an empty derived
    // key. A missing account, a damaged row and a wrong password all end as none, so the caller
    // cannot tell them apart.
    if (!salt || !storedKey || storedKey->isEmpty() || row->iterations <= 0)
        co_return std::nullopt;
    // Uses the row's own count and not verifierIterations, so a row written with another count can
    // still be verified.
    const QByteArray typedKey = co_await PasswordVerifier::deriveKeyInBackground(password, *salt, row->iterations);
    if (!PasswordVerifier::constantTimeEquals(typedKey, *storedKey))
        co_return std::nullopt;
    co_return userFromRow(*row);
}

std::optional<AuthUser> RemoteAuthRepository::userFromRow(const OfflineAccountRow &row)
{
    const QJsonDocument document = QJsonDocument::fromJson(row.userJson.toUtf8());
    // Text that cannot be parsed gives a null document and ends here too. An object with unfit
    // fields makes AuthUser::fromJson throw instead.
    if (!document.isObject())
        return std::nullopt;
    return AuthUser::fromJson(document.object());
}

QCoro::Task<std::optional<AuthUser>> RemoteAuthRepository::restoreSession()
{
    const std::optional<OfflineAccountRow> row = co_await database_.rememberedOfflineAccount();
    if (!row)
        co_return std::nullopt;

    const std::optional<QString> token = co_await tokenStorage_.read(row->email);
    if (!token || token->isEmpty()) {
        co_await tokenStorage_.deleteToken();
        co_return std::nullopt;
    }

    const std::optional<AuthUser> rememberedUser = userFromRow(*row);
    // The scope is set from the stored row first and again from the server's answer, whose
    // customer_id wins when the two differ.
    if (rememberedUser)
        co_await database_.setActiveScope(rememberedUser->customerId);

    std::optional<ApiException> failure;
    try {
        // Not from the read cache: it is kept per business, and another user of the same
        // business may have left their own "auth/me" answer there.
        const AuthUser user = co_await api_.me(*token, false);
        currentToken_ = *token;
        currentUser_ = user;
        co_await database_.setActiveScope(user.customerId);
        co_return user;
    } catch (const ApiException &error) {
        failure = error;
    }

    // Tested before the local-data case, so a refused token never opens the remembered session.
    // The offline account row stays, and with it the offline sign-in.
    if (isUnauthorized(*failure)) {
        currentToken_.reset();
        co_await tokenStorage_.deleteToken();
        co_return std::nullopt;
    }
    if (failure->allowsLocalData() && rememberedUser) {
        currentToken_ = *token;
        currentUser_ = *rememberedUser;
        co_await database_.setActiveScope(rememberedUser->customerId);
        co_return *rememberedUser;
    }
    // Left are failures that do not allow local data, or a row without a readable user. The token
    // stays in storage, so the next start can try again.
    throw *failure;
}

QCoro::Task<std::optional<AuthUser>> RemoteAuthRepository::refreshCurrentUser()
{
    const std::optional<QString> token = co_await accessToken();
    // Without a token there is nothing to ask the server with, so the known user, or none, is the
    // answer.
    if (!token || token->isEmpty()) {
        std::optional<AuthUser> unchanged = currentUser_; // a copy: QCoro 0.8 moves from a co_returned lvalue
        co_return unchanged;
    }
    // Never from the read cache (see restoreSession).
    const AuthUser user = co_await api_.me(*token, false);
    currentUser_ = user;
    co_return user;
}

QCoro::Task<void> RemoteAuthRepository::logout()
{
    std::exception_ptr serverFailure;
    try {
        // Read before the state below is cleared: with currentUser_ gone, the storage lookup would
        // have no e-mail to go by.
        const std::optional<QString> token = co_await accessToken();
        if (token && !token->isEmpty())
            co_await api_.logout(*token);
    } catch (...) {
        serverFailure = std::current_exception();
    }

    // The local clean-up runs in full whatever happened above; each step is tried even when an
    // earlier one failed, so a signed-out account never keeps its token or offline verifier.
    const std::optional<QString> email = currentUser_ ? std::optional<QString>(currentUser_->email) : std::nullopt;
    currentToken_.reset();
    currentUser_.reset();
    std::exception_ptr localFailure;
    try {
        co_await tokenStorage_.deleteToken();
    } catch (...) {
        localFailure = std::current_exception();
    }
    // The row is found by its e-mail, which was taken before currentUser_ was reset; without a
    // known user this step is skipped.
    if (email) {
        try {
            co_await database_.deleteOfflineAccount(*email);
        } catch (...) {
            if (!localFailure)
                localFailure = std::current_exception();
        }
    }
    try {
        co_await database_.clearActiveScope();
    } catch (...) {
        if (!localFailure)
            localFailure = std::current_exception();
    }

    // A server failure takes precedence over a local one, and of the local ones the first is kept.
    if (serverFailure)
        std::rethrow_exception(serverFailure);
    if (localFailure)
        std::rethrow_exception(localFailure);
}

QCoro::Task<void> RemoteAuthRepository::replaceOfflinePassword(QString newPassword)
{
    if (!currentUser_)
        co_return;
    const QString email = currentUser_->email.trimmed().toLower();
    // Copied before the first await, since a sign-out in the meantime may reset currentUser_.
    const AuthUser user = *currentUser_;
    bool replaced = false;
    try {
        const std::optional<OfflineAccountRow> row = co_await database_.offlineAccount(email);
        if (!row)
            co_return;
        const QByteArray salt = PasswordVerifier::newSalt();
        const QByteArray key =
            co_await PasswordVerifier::deriveKeyInBackground(newPassword, salt, LocalDatabase::verifierIterations);
        const std::optional<AuthUser> rowUser = userFromRow(*row);
        co_await database_.saveOfflineAccount(row->customerId, row->email, QString::fromLatin1(key.toBase64()),
                                              row->rememberMe, QString::fromLatin1(salt.toBase64()),
                                              (rowUser ? *rowUser : user).toJson());
        replaced = true;
    } catch (const std::exception &error) {
        qWarning("offline verifier not replaced: %s", error.what());
    }
    // Still false only after an exception: a missing row has already returned.
    if (replaced)
        co_return;
    try {
        co_await database_.deleteOfflineAccount(email);
    } catch (const std::exception &error) {
        qWarning("offline verifier not deleted: %s", error.what());
    }
}

QCoro::Task<std::optional<QString>> RemoteAuthRepository::accessToken()
{
    if (currentToken_) {
        std::optional<QString> token = currentToken_; // a copy: QCoro 0.8 moves from a co_returned lvalue
        co_return token;
    }
    // The token found here is not kept in currentToken_, so the next call reads storage again.
    if (currentUser_)
        co_return co_await tokenStorage_.read(currentUser_->email);
    co_return co_await tokenStorage_.read(std::nullopt);
}

} // namespace velnora
