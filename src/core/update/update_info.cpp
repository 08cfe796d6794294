/*
 * Turns one manifest object into a release description and decides which addresses a release may
 * be downloaded from. Field readers check the JSON types, then fromJson checks presence, address,
 * digest and size in that order, before it fills the result. A value of the wrong JSON type throws
 * UpdateTypeError, while a missing or unacceptable value throws UpdateFormatError. The address
 * check works on the hosts fixed in the build plus the host that the caller passes in.
 */
#include "core/update/update_info.h"

#include "core/update/update_exception.h"

#include "build_config.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace velnora {

namespace {

// The value under `key` when present; a present value of another type is a type error.
std::optional<QJsonValue> optionalOfType(const QJsonObject &json, const char *key, QJsonValue::Type type)
{
    const QJsonValue value = json.value(QLatin1String(key));
    // A missing key and an explicit null count the same: `"sha256": null` reads as no digest at
    // all.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.type() != type)
        throw UpdateTypeError(std::string("unexpected type of manifest field ") + key);
    return value;
}

// An integer JSON number (a number with a fraction is of the wrong type).
std::optional<qint64> optionalInteger(const QJsonObject &json, const char *key)
{
    const auto value = optionalOfType(json, key, QJsonValue::Double);
    if (!value)
        return std::nullopt;
    const double d = value->toDouble();
    // JSON numbers arrive as doubles, so the test is on the value and not on its spelling: 57.0
    // passes as 57, 57.5 throws.
    if (d != std::floor(d))
        throw UpdateTypeError(std::string("manifest field is not an integer: ") + key);
    return qint64(d);
}

} // namespace

const UpdateTrust &UpdateTrust::build()
{
    // Built once, at the first call. The hosts are lower-cased because they are compared with
    // QUrl::host(), which is lower case; the path is split so that "a/b" and "/a/b/" give the same
    // segments.
    static const UpdateTrust trust{
        {QStringLiteral(VELNORA_BUILD_STORE_HOST_1).toLower(), QStringLiteral(VELNORA_BUILD_STORE_HOST_2).toLower()},
        QStringLiteral(VELNORA_BUILD_RELEASE_HOST).toLower(),
        QStringLiteral(VELNORA_BUILD_RELEASE_PATH).split(u'/', Qt::SkipEmptyParts)};
    return trust;
}

bool isTrustedUpdateUri(const QUrl &uri, UpdateDelivery delivery, const QString &trustedHost, const UpdateTrust &trust)
{
    if (!uri.isValid() || uri.scheme() != u"https")
        return false;
    const QString host = uri.host(); // lower-cased by the parser
    // A store release is judged by the store hosts alone: the caller's host does not help it.
    if (delivery == UpdateDelivery::appStore)
        return trust.storeHosts.contains(host);
    // The whole host must match, so a subdomain of trustedHost does not pass. An empty trustedHost
    // is skipped.
    if (!trustedHost.isEmpty() && host == trustedHost.toLower())
        return true;
    if (host != trust.releaseHost)
        return false;
    const QStringList segments = uri.path().split(u'/', Qt::SkipEmptyParts);
    const QStringList expected = trust.releasePath + QStringList{QStringLiteral("releases"), QStringLiteral("download")};
    // At least two segments must follow the prefix. With releasePath a/b,
    // "/a/b/releases/download/x/y" has six and passes; without the "/y" it has five and is
    // refused.
    if (segments.size() < expected.size() + 2)
        return false;
    return segments.mid(0, expected.size()) == expected;
}

UpdateDelivery updateDeliveryFrom(const QJsonValue &value)
{
    return value.isString() && value.toString() == u"app_store" ? UpdateDelivery::appStore : UpdateDelivery::package;
}

bool isSha256Text(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

UpdateInfo UpdateInfo::fromJson(const QJsonObject &json, const QString &trustedHost)
{
    const auto version = optionalOfType(json, "version", QJsonValue::String);
    const auto build = optionalInteger(json, "build");
    const auto downloadUrl = optionalOfType(json, "downloadUrl", QJsonValue::String);
    const auto sha256 = optionalOfType(json, "sha256", QJsonValue::String);
    const auto size = optionalInteger(json, "size");
    const auto deliveryValue = optionalOfType(json, "delivery", QJsonValue::String);
    // No delivery field means a null value here, hence a package, the kind that needs a digest and
    // a size.
    const UpdateDelivery delivery = updateDeliveryFrom(deliveryValue.value_or(QJsonValue()));
    const bool isPackage = delivery == UpdateDelivery::package;

    if (!version || !build || !downloadUrl || (isPackage && !size))
        throw UpdateFormatError(QStringLiteral("Güncelleme manifesti eksik."));

    const QUrl address(downloadUrl->toString(), QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || !isTrustedUpdateUri(address, delivery, trustedHost))
        throw UpdateFormatError(QStringLiteral("Güncelleme adresi güvenilir değil."));

    // Lower-cased before the check, so an upper-case digest is accepted and later compares equal
    // to the lower-case hex of the downloaded file.
    const QString digest = sha256 ? sha256->toString().toLower() : QString();
    if (isPackage && !isSha256Text(digest))
        throw UpdateFormatError(QStringLiteral("Güncelleme özeti geçersiz."));
    if (isPackage && *size < 1024)
        throw UpdateFormatError(QStringLiteral("Güncelleme paketi boyutu geçersiz."));

    QStringList notes;
    const QJsonValue notesValue = json.value(QStringLiteral("notes"));
    // Notes are read leniently: anything but an array gives none, and entries that are blank or
    // not strings are dropped without an error.
    if (notesValue.isArray()) {
        for (const QJsonValue &note : notesValue.toArray()) {
            if (note.isString() && !note.toString().trimmed().isEmpty())
                notes.append(note.toString());
        }
    }

    UpdateInfo info;
    info.version = AppVersion::parse(version->toString(), int(*build));
    // Checked for its type only: a number here still throws, a string is not kept.
    optionalOfType(json, "publishedAt", QJsonValue::String);
    const auto mandatory = optionalOfType(json, "mandatory", QJsonValue::Bool);
    info.downloadUrl = address;
    info.sha256 = digest;
    info.size = size.value_or(0);
    info.notes = notes;
    info.mandatory = mandatory && mandatory->toBool();
    info.delivery = delivery;
    return info;
}

} // namespace velnora
