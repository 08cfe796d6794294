/*
 * Builds the profile from JSON in which ids and text fields are checked strictly, while an
 * unreadable login time just becomes none.
 */
#include "features/account/domain/account_profile.h"

#include "core/json/strict_json.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// A date-time with a blank or "T" between date and time; none for anything else.
std::optional<QDateTime> parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only the first blank is replaced: "2024-05-01 09:30:00" is parsed as "2024-05-01T09:30:00".
    // Trimming first keeps a leading blank from being the one replaced.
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
    // The three results are dropped: the calls matter for the exception they throw before any
    // field is filled.
    requiredInteger(json, "id"_L1);
    requiredInteger(json, "customer_id"_L1);
    requiredInteger(json, "role"_L1);
    AccountProfile profile;
    profile.email = textOr(json, "email"_L1);
    profile.name = textOr(json, "name"_L1);
    profile.surname = textOr(json, "surname"_L1);
    profile.phone = textOr(json, "phone"_L1);
    profile.country = textOr(json, "country"_L1);
    profile.lastLoginIp = textOr(json, "last_login_ip"_L1);
    profile.lastLoginAt = parseDate(json.value(u"last_login_at"_s));
    return profile;
}

QString AccountProfile::displayName() const
{
    // With one part empty, the joining blank ends up at an edge and is trimmed away.
    const QString full = (name + u' ' + surname).trimmed();
    return full.isEmpty() ? email : full;
}

} // namespace velnora
