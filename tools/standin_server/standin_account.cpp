/*
 * Answers the profile and password requests of a signed-in account. Both handlers find the caller
 * by bearer token in the sessions object that the sign-in routes share, and answer 401 when the
 * token is unknown. The profile joins the account with fixed extra facts, while a changed password
 * is stored in the shared sessions, so the next sign-in is checked against it.
 */
#include "standin_routes.h"

namespace velnora::standin {

namespace {

// Profile facts of the sample accounts beyond what sign-in knows, by account id.
struct ProfileExtras {
    // Empty text means no value and goes out as JSON null, except createdAt, which is sent as it
    // is and so needs a value for each account.
    QString phone;
    QString country;
    QString lastLoginAt;
    QString lastLoginIp;
    QString createdAt;
};

ProfileExtras extrasOf(int accountId)
{
    switch (accountId) {
    case 101:
        return {QStringLiteral("+90 532 418 27 63"), QStringLiteral("Türkiye"), QStringLiteral("2025-03-01 09:30:00"),
                QStringLiteral("85.105.42.17"), QStringLiteral("2023-11-14 10:02:45")};
    case 102:
        return {QString(), QStringLiteral("Türkiye"), QStringLiteral("2025-02-27 18:45:12"),
                QStringLiteral("85.105.42.23"), QStringLiteral("2024-01-08 08:15:00")};
    // Sample account 201 lands here, as would an account added without its own case; it has no
    // country and no last sign-in.
    default:
        return {QStringLiteral("+90 216 555 01 12"), QString(), QString(), QString(),
                QStringLiteral("2024-06-03 12:00:00")};
    }
}

// Keeps a missing value apart from empty text in the JSON: account 102 has no phone, so its
// profile carries null and not "".
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

Reply sessionExpired()
{
    return Reply::error(401, QStringLiteral("Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."));
}

} // namespace

void registerAccountRoutes(StandinServer &server)
{
    // The sessions object is a child of the server, so the pointer the handlers capture stays
    // valid as long as the server lives.
    StandinSessions *sessions = &StandinSessions::of(server);

    server.route("GET", QStringLiteral("account/profile"), [sessions](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        const ProfileExtras extras = extrasOf(account->id);
        const QJsonObject user{
            {QStringLiteral("id"), account->id},
            {QStringLiteral("customer_id"), account->customerId},
            {QStringLiteral("role"), account->role},
            {QStringLiteral("email"), account->email},
            {QStringLiteral("name"), account->name},
            {QStringLiteral("surname"), account->surname},
            {QStringLiteral("phone"), textOrNull(extras.phone)},
            {QStringLiteral("country"), textOrNull(extras.country)},
            {QStringLiteral("last_login_at"), textOrNull(extras.lastLoginAt)},
            {QStringLiteral("last_login_ip"), textOrNull(extras.lastLoginIp)},
            {QStringLiteral("created_at"), extras.createdAt},
            {QStringLiteral("last_update_at"), extras.createdAt},
        };
        return Reply::ok(QJsonObject{{QStringLiteral("user"), user}});
    });

    server.route("POST", QStringLiteral("account/password"), [sessions](const Request &request) {
        // The index is needed here, not the account, because passwords are looked up and stored by
        // position in sampleAccounts.
        const int index = sessions->accountIndexOf(request);
        if (index < 0)
            return sessionExpired();
        const QJsonObject body = request.json();
        const QString current = body.value(QStringLiteral("current_password")).toString();
        const QString next = body.value(QStringLiteral("new_password")).toString();
        const QString confirmation = body.value(QStringLiteral("new_password_confirm")).toString();
        // A field that is absent or not a string reads as empty text, so it gets this answer too.
        // Nothing is trimmed: a password of spaces passes this check.
        if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty())
            return Reply::error(422, QStringLiteral("Tüm şifre alanları zorunludur."));
        if (next != confirmation)
            return Reply::error(422, QStringLiteral("Yeni şifre ile tekrarı aynı olmalıdır."));
        // Both ends are allowed: 6 and 72 pass, 5 and 73 are refused. The size counts UTF-16
        // units, so a character outside the basic plane, such as an emoji, counts as two.
        if (next.size() < 6 || next.size() > 72)
            return Reply::error(422, QStringLiteral("Yeni şifre 6 ile 72 karakter arasında olmalıdır."));
        // Compared after the checks on the new password, so a request with a short new password
        // and a wrong current one gets the length message. The value compared is the latest one
        // set, not always the sample one.
        if (current != sessions->passwordOf(index))
            return Reply::error(422, QStringLiteral("Mevcut şifreniz hatalı."));
        // Tokens are left alone, so the caller and other sessions of the account stay signed in.
        sessions->setPassword(index, next);
        return Reply::ok(QJsonValue::Null, QStringLiteral("Şifreniz güncellendi."));
    });
}

} // namespace velnora::standin
