#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velnora {

class CredentialStore;

// A failure of the credential store, with the text shown for it
// ("Anahtarlık (Secret Service) okunamadı: " with the cause and the back end's error code, ...).
class TokenStorageError : public std::runtime_error {
public:
    explicit TokenStorageError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// The bearer token of the signed-in account with its expiry and account e-mail, kept as one
// credential "VELNORA.ApiToken" in the platform credential store. Writing replaces it, reading
// ignores an unusable or expired one, deleting removes it.
class TokenStorage {
public:
    static QString targetName() { return QStringLiteral("VELNORA.ApiToken"); }
    static QString userName() { return QStringLiteral("VELNORA"); }

    explicit TokenStorage(std::shared_ptr<CredentialStore> store = {});
    ~TokenStorage();

    // The stored token, or none when there is none, it is unusable or expired, or (when an
    // e-mail is given) it was not written for that account.
    QCoro::Task<std::optional<QString>> read(std::optional<QString> email = std::nullopt);
    QCoro::Task<void> write(QString token, QDateTime expiresAt, QString email);
    QCoro::Task<void> deleteToken();

    CredentialStore &credentialStore() { return *store_; }
    // True once tokens live in memory only for the rest of the run (no keyring, or it declined).
    bool isMemoryOnly() const;

    // The credential's blob: compact JSON with "token", "expiresAt" (UTC, ISO-8601) and "email".
    static QByteArray blobFor(const QString &token, const QDateTime &expiresAt, const QString &email);

private:
    std::shared_ptr<CredentialStore> store_;
};

} // namespace velnora
