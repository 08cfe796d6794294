#include "features/auth/domain/auth_user.h"

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace velnora {

namespace {

qint64 requireNumber(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isDouble())
        throw std::invalid_argument(std::string("expected a number at ") + key);
    constexpr qint64 noInteger = std::numeric_limits<qint64>::min();
    const qint64 exact = value.toInteger(noInteger);
    if (exact != noInteger)
        return exact;
    const double truncated = std::trunc(value.toDouble());
    if (!std::isfinite(truncated) || std::fabs(truncated) > 9.0e18)
        throw std::invalid_argument(std::string("number out of range at ") + key);
    return qint64(truncated);
}

QString optionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw std::invalid_argument(std::string("expected text at ") + key);
    return value.toString();
}

} // namespace

AuthUser AuthUser::fromJson(const QJsonObject &json)
{
    AuthUser user;
    user.id = requireNumber(json, "id");
    user.customerId = requireNumber(json, "customer_id");
    user.role = int(requireNumber(json, "role"));
    user.email = optionalText(json, "email");
    user.name = optionalText(json, "name");
    user.surname = optionalText(json, "surname");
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
    const QString full = (name + u' ' + surname).trimmed();
    return full.isEmpty() ? email : full;
}

} // namespace velnora
