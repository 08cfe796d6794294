#include "features/account/domain/account_profile.h"

#include <stdexcept>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

void requireNumber(const QJsonObject &json, const QString &key)
{
    if (!json.value(key).isDouble())
        throw std::invalid_argument("expected a number at " + key.toStdString());
}

QString textOrEmpty(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw std::invalid_argument("expected text at " + key.toStdString());
    return value.toString();
}

// A date-time with a blank or "T" between date and time; none for anything else.
std::optional<QDateTime> parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text[blank] = u'T';
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

AccountProfile AccountProfile::fromJson(const QJsonObject &json)
{
    requireNumber(json, u"id"_s);
    requireNumber(json, u"customer_id"_s);
    requireNumber(json, u"role"_s);
    AccountProfile profile;
    profile.email = textOrEmpty(json, u"email"_s);
    profile.name = textOrEmpty(json, u"name"_s);
    profile.surname = textOrEmpty(json, u"surname"_s);
    profile.phone = textOrEmpty(json, u"phone"_s);
    profile.country = textOrEmpty(json, u"country"_s);
    profile.lastLoginIp = textOrEmpty(json, u"last_login_ip"_s);
    profile.lastLoginAt = parseDate(json.value(u"last_login_at"_s));
    return profile;
}

QString AccountProfile::displayName() const
{
    const QString full = (name + u' ' + surname).trimmed();
    return full.isEmpty() ? email : full;
}

} // namespace velnora
