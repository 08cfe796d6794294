/*
 * Sends the sign-in requests through the ApiClient and unwraps the "data" envelope of an answer
 * before the domain types parse it. An answer of another shape ends in std::invalid_argument, not
 * in an ApiException, so a caller that catches only the latter lets it through.
 */
#include "features/auth/data/auth_api_service.h"

#include "core/network/api_client.h"

#include <stdexcept>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

QJsonObject requireObject(const QJsonObject &json, const QString &key)
{
    // A missing key gives an undefined value, so absent, null and wrongly typed values all throw
    // below.
    const QJsonValue value = json.value(key);
    if (!value.isObject())
        throw std::invalid_argument("expected an object at " + key.toStdString());
    return value.toObject();
}

} // namespace

QCoro::Task<AuthSession> AuthApiService::login(QString email, QString password)
{
    QJsonObject body;
    body.insert(u"email"_s, email);
    body.insert(u"password"_s, password);
    const QJsonObject answer = co_await client_.post(u"auth/login"_s, std::nullopt, body);
    co_return AuthSession::fromJson(requireObject(answer, u"data"_s));
}

QCoro::Task<AuthUser> AuthApiService::me(QString token, bool allowOfflineCache)
{
    const QJsonObject answer = co_await client_.get(u"auth/me"_s, token, allowOfflineCache);
    co_return AuthUser::fromJson(requireObject(requireObject(answer, u"data"_s), u"user"_s));
}

QCoro::Task<void> AuthApiService::logout(QString token)
{
    co_await client_.post(u"auth/logout"_s, token);
}

} // namespace velnora
