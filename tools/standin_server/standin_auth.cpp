#include "standin_routes.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <memory>

namespace velnora::standin {

namespace {

QJsonObject userJson(const StandinAccount &account)
{
    return QJsonObject{{QStringLiteral("id"), account.id},           {QStringLiteral("customer_id"), account.customerId},
                       {QStringLiteral("role"), account.role},       {QStringLiteral("email"), account.email},
                       {QStringLiteral("name"), account.name},       {QStringLiteral("surname"), account.surname}};
}

// Turns 24 random bytes into 48 hexadecimal characters, which fit in a header without escaping.
// The buffer starts uninitialised, so the loop has to fill every byte.
QString newToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

Reply sessionExpired()
{
    return Reply::error(401, QStringLiteral("Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."));
}

} // namespace

// Positions in this list are the indexes kept for tokens and changed passwords. It is built once
// and never changed, so pointers to its elements stay valid between requests.
const QList<StandinAccount> &sampleAccounts()
{
    // Two users of "Lezzet Durağı" (business 7) and one of "Boğaziçi Kebap" (business 12).
    static const QList<StandinAccount> accounts{
        {101, 7, 1, QStringLiteral("ayse.yilmaz@lezzetduragi.com.tr"), QStringLiteral("Lezzet-Ayse-2024"),
         QStringLiteral("Ayşe"), QStringLiteral("Yılmaz")},
        {102, 7, 2, QStringLiteral("mehmet.kaya@lezzetduragi.com.tr"), QStringLiteral("Kasa-Mehmet-77"),
         QStringLiteral("Mehmet"), QStringLiteral("Kaya")},
        {201, 12, 1, QStringLiteral("zeynep.demir@bogazicikebap.com.tr"), QStringLiteral("Kebap-Zeynep-12"),
         QStringLiteral("Zeynep"), QStringLiteral("Demir")},
    };
    return accounts;
}

// Finds the server's sessions by object name, or makes them on the first call, so route groups may
// be registered in either order. The unchecked cast relies on no other child of the server having
// this name.
StandinSessions &StandinSessions::of(StandinServer &server)
{
    const QString name = QStringLiteral("standinSessions");
    for (QObject *child : server.children()) {
        if (child->objectName() == name)
            return *static_cast<StandinSessions *>(child);
    }
    auto *sessions = new StandinSessions(&server);
    sessions->setObjectName(name);
    return *sessions;
}

// Gives -1 for a token that was never issued or has been signed out, since 0 is a valid index.
int StandinSessions::accountIndexOf(const Request &request) const
{
    return accountByToken.value(request.bearerToken(), -1);
}

const StandinAccount *StandinSessions::accountOf(const Request &request) const
{
    const int index = accountIndexOf(request);
    return index < 0 ? nullptr : &sampleAccounts().at(index);
}

QString StandinSessions::passwordOf(int accountIndex) const
{
    // The sample password is looked up even when a changed one exists, so the index must be within
    // the list; a -1 from accountIndexOf has to be caught first.
    return changedPasswords_.value(accountIndex, sampleAccounts().at(accountIndex).password);
}

void StandinSessions::setPassword(int accountIndex, const QString &password)
{
    // Replaces an earlier change and leaves the sample list untouched, so a new server starts with
    // the sample passwords again.
    changedPasswords_.insert(accountIndex, password);
}

void registerAuthRoutes(StandinServer &server)
{
    StandinSessions *sessions = &StandinSessions::of(server);

    server.route("POST", QStringLiteral("auth/login"), [sessions](const Request &request) {
        const QJsonObject body = request.json();
        // The sample addresses are lower case, so trimming and lowering the input makes the match
        // ignore case and outer spaces. The password is compared exactly as sent.
        const QString email = body.value(QStringLiteral("email")).toString().trimmed().toLower();
        const QString password = body.value(QStringLiteral("password")).toString();
        if (email.isEmpty() || password.isEmpty())
            return Reply::error(422, QStringLiteral("E-posta ve şifre zorunludur."));
        const QList<StandinAccount> &accounts = sampleAccounts();
        for (int i = 0; i < accounts.size(); ++i) {
            // A wrong password moves on like a wrong address, so both reach the same 401 answer
            // after the loop.
            if (accounts.at(i).email != email || sessions->passwordOf(i) != password)
                continue;
            const QString token = newToken();
            // Adds a token without dropping earlier ones, so one account can hold several sessions
            // at once.
            sessions->accountByToken.insert(token, i);
            // Seven days ahead in UTC, sent for the client's use; accountIndexOf looks at the map
            // alone.
            const QString expiresAt =
                QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODateWithMs);
            return Reply::ok(QJsonObject{{QStringLiteral("token"), token},
                                         {QStringLiteral("expires_at"), expiresAt},
                                         {QStringLiteral("user"), userJson(accounts.at(i))}},
                             QStringLiteral("Giriş başarılı."));
        }
        return Reply::error(401, QStringLiteral("E-posta adresi veya şifre hatalı."));
    });

    server.route("GET", QStringLiteral("auth/me"), [sessions](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        return Reply::ok(QJsonObject{{QStringLiteral("user"), userJson(*account)}});
    });

    server.route("POST", QStringLiteral("auth/logout"), [sessions](const Request &request) {
        if (!sessions->accountOf(request))
            return sessionExpired();
        // Ends this session only. Repeating the logout with the same token answers 401, because
        // the token no longer resolves to an account.
        sessions->accountByToken.remove(request.bearerToken());
        return Reply::ok(QJsonValue::Null, QStringLiteral("Çıkış yapıldı."));
    });
}

} // namespace velnora::standin
