/*
 * Checks a sign-in answer field by field and throws at the first one that does not fit, so a
 * session is built whole or not at all.
 */
#include "features/auth/domain/auth_session.h"

#include "core/json/iso_date_time.h"

#include <stdexcept>

namespace velnora {

AuthSession AuthSession::fromJson(const QJsonObject &json)
{
    const QJsonValue token = json.value(QLatin1String("token"));
    if (!token.isString())
        throw std::invalid_argument("expected text at token");
    const QJsonValue expiresAt = json.value(QLatin1String("expires_at"));
    if (!expiresAt.isString())
        throw std::invalid_argument("expected text at expires_at");
    // Only tested: AuthSession has no field for it, and the repository sets the lifetime of the
    // stored token itself.
    if (!parseIsoDateTime(expiresAt.toString()).isValid())
        throw std::runtime_error("expires_at is not an ISO-8601 date-time");
    const QJsonValue user = json.value(QLatin1String("user"));
    if (!user.isObject())
        throw std::invalid_argument("expected an object at user");
    return AuthSession{token.toString(), AuthUser::fromJson(user.toObject())};
}

} // namespace velnora
