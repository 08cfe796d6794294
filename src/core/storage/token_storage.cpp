/*
 * Keeps one token, with its expiry and email, as a small JSON blob in a CredentialStore. write()
 * builds the blob with blobFor(); read() decodes it and returns the token only while it is
 * unexpired and, if an email is given, belongs to that email. An unusable blob reads as no token,
 * whereas a CredentialStoreError is rethrown as a TokenStorageError with Turkish text.
 */
#include "core/storage/token_storage.h"

#include "core/json/strict_json.h"

#include "core/json/iso_date_time.h"
#include "core/platform/credential_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Used both when storing and when comparing, so " ABC " and "abc" match.
QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// One JSON string literal, quotes and escapes included.
QByteArray jsonString(const QString &text)
{
    // The text goes through a one-element array to get Qt's escaping, then the brackets are cut
    // off: ["a"] is 5 bytes, and mid(1, 3) leaves "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

struct StoredToken {
    QString token;
    QDateTime expiresAt;
    std::optional<QString> email;
};

// The blob's content, or none when it is not strict UTF-8, not a JSON object or of wrong types.
std::optional<StoredToken> decodeBlob(const QByteArray &blob)
{
    const std::optional<QJsonObject> decoded = jsonObjectFromUtf8(blob);
    if (!decoded)
        return std::nullopt;
    const QJsonObject object = *decoded;
    const QJsonValue token = object.value(u"token"_s);
    const QJsonValue expiresAt = object.value(u"expiresAt"_s);
    // A missing member passes here and is turned down later by read() as an empty token or invalid
    // date; a null or a number rejects the whole blob.
    if (!(token.isString() || token.isUndefined()) || !(expiresAt.isString() || expiresAt.isUndefined()))
        return std::nullopt;
    StoredToken stored;
    stored.token = token.toString();
    stored.expiresAt = expiresAt.isString() ? parseIsoDateTime(expiresAt.toString()) : QDateTime();
    const QJsonValue email = object.value(u"email"_s);
    // An email of another type is ignored, so the token stays readable for callers that pass no
    // email.
    if (email.isString())
        stored.email = email.toString();
    return stored;
}

// The text shown for a failure of the keyring: what could not be done, the cause in words and
// the back end's code. Never the credential itself.
TokenStorageError storageError(const QString &failed, const CredentialStoreError &error)
{
    QString cause;
    switch (error.cause) {
    case CredentialStoreError::Cause::timedOut:
        cause = u"yanıt zaman aşımına uğradı"_s;
        break;
    case CredentialStoreError::Cause::accessDenied:
        cause = u"erişim reddedildi"_s;
        break;
    case CredentialStoreError::Cause::other:
        cause = u"hizmet bir hata bildirdi"_s;
        break;
    }
    // With `failed` "okunamadı", accessDenied and code 5 this ends in "okunamadı: erişim
    // reddedildi (kod 5)."
    return TokenStorageError(u"Anahtarlık (Secret Service) "_s + failed + u": "_s + cause + u" (kod "_s +
                             QString::number(error.code) + u")."_s);
}

} // namespace

TokenStorage::TokenStorage(std::shared_ptr<CredentialStore> store)
    : store_(store ? std::move(store) : std::make_shared<CredentialStore>())
{
}

TokenStorage::~TokenStorage() = default;

bool TokenStorage::isMemoryOnly() const
{
    return store_->isMemoryOnly();
}

QByteArray TokenStorage::blobFor(const QString &token, const QDateTime &expiresAt, const QString &email)
{
    // The expiry is stored in UTC: 12:00 at +03:00 becomes 09:00:00.000Z.
    return "{\"token\":" + jsonString(token) + ",\"expiresAt\":" +
           jsonString(expiresAt.toUTC().toString(Qt::ISODateWithMs)) + ",\"email\":" +
           jsonString(normalizedEmail(email)) + "}";
}

QCoro::Task<std::optional<QString>> TokenStorage::read(std::optional<QString> email)
{
    // This copy keeps the store alive while the coroutine is suspended, even if the TokenStorage
    // is destroyed meanwhile.
    auto store = store_;
    std::optional<QByteArray> blob;
    try {
        blob = co_await store->read(targetName());
    } catch (const CredentialStoreError &error) {
        throw storageError(u"okunamadı"_s, error);
    }
    if (!blob)
        co_return std::nullopt;
    const std::optional<StoredToken> stored = decodeBlob(*blob);
    // A token expiring exactly now already counts as expired. The entry itself is left in the
    // store.
    if (!stored || stored->token.isEmpty() || !stored->expiresAt.isValid() ||
        stored->expiresAt <= QDateTime::currentDateTimeUtc())
        co_return std::nullopt;
    // A blob without an email never matches a requested one.
    if (email && (!stored->email || *stored->email != normalizedEmail(*email)))
        co_return std::nullopt;
    co_return stored->token;
}

QCoro::Task<void> TokenStorage::write(QString token, QDateTime expiresAt, QString email)
{
    auto store = store_;
    try {
        co_await store->write(targetName(), userName(), blobFor(token, expiresAt, email));
    } catch (const CredentialStoreError &error) {
        throw storageError(u"yazılamadı"_s, error);
    }
}

// Takes no email: the entry goes whichever account it belongs to.
QCoro::Task<void> TokenStorage::deleteToken()
{
    auto store = store_;
    try {
        co_await store->remove(targetName());
    } catch (const CredentialStoreError &error) {
        throw storageError(u"silinemedi"_s, error);
    }
}

} // namespace velnora
