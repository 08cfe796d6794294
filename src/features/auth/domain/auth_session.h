#pragma once

#include "features/auth/domain/auth_user.h"

#include <QJsonObject>
#include <QString>

namespace velnora {

// The answer of a sign-in: the bearer token and the user.
struct AuthSession {
    QString token;
    AuthUser user;

    // Throws std::invalid_argument when "token" is not text or "user" not an object,
    // JsonFormatError when the user is not valid, std::runtime_error when "expires_at" is not an
    // ISO-8601 date-time text.
    static AuthSession fromJson(const QJsonObject &json);
};

} // namespace velnora
