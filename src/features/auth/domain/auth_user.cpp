/*
 * Converts the user from and to JSON, for the server's answers and for the copy in the offline
 * account row. Both directions use the same keys, so a new field has to be added to both to
 * survive an offline sign-in.
 */
#include "features/auth/domain/auth_user.h"

#include "core/json/strict_json.h"

namespace velnora {

using namespace Qt::StringLiterals;

AuthUser AuthUser::fromJson(const QJsonObject &json)
{
    AuthUser user;
    user.id = requiredInteger(json, "id"_L1);
    user.customerId = requiredInteger(json, "customer_id"_L1);
    user.role = int(requiredInteger(json, "role"_L1));
    user.email = textOr(json, "email"_L1);
    user.name = textOr(json, "name"_L1);
    user.surname = textOr(json, "surname"_L1);
    return user;
}

QJsonObject AuthUser::toJson() const
{
    // QJsonObject keeps its keys sorted; the written text is only read back by fromJson.
    return QJsonObject{{QStringLiteral("id"), id},       {QStringLiteral("customer_id"), customerId},
                       {QStringLiteral("role"), role},   {QStringLiteral("email"), email},
                       {QStringLiteral("name"), name},   {QStringLiteral("surname"), surname}};
}

QString AuthUser::displayName() const
{
    // Trimming the joined text covers a missing part: name "Ada" with an empty surname gives "Ada"
    // without the blank.
    const QString full = (name + u' ' + surname).trimmed();
    return full.isEmpty() ? email : full;
}

} // namespace velnora
