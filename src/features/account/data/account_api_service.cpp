/*
 * Sends the profile and password requests through the shared API client, using the token the
 * caller passes in for each call. A profile answer is unwrapped through two nested objects before
 * it is parsed, while a password change only waits for its POST to finish.
 */
#include "features/account/data/account_api_service.h"

#include "core/network/api_client.h"

#include <stdexcept>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// A missing key reads as an undefined value, which is not an object either, so absence and a wrong
// type both throw invalid_argument with the key in the text.
QJsonObject requireObject(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isObject())
        throw std::invalid_argument("expected an object at " + key.toStdString());
    return value.toObject();
}

} // namespace

QCoro::Task<AccountProfile> AccountApiService::profile(QString token)
{
    const QJsonObject answer = co_await client_.get(u"account/profile"_s, token);
    co_return AccountProfile::fromJson(requireObject(requireObject(answer, u"data"_s), u"user"_s));
}

QCoro::Task<void> AccountApiService::changePassword(QString currentPassword, QString newPassword,
                                                    QString confirmation, QString token)
{
    QJsonObject body;
    body.insert(u"current_password"_s, currentPassword);
    body.insert(u"new_password"_s, newPassword);
    body.insert(u"new_password_confirm"_s, confirmation);
    co_await client_.post(u"account/password"_s, token, body);
}

} // namespace velnora
