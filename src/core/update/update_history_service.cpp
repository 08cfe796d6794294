/*
 * Fetches the release history and turns its JSON entries into releases that can be shown and, when
 * they carry a valid package or store address, installed again. load() passes each entry to
 * fromJson(), which checks address, digest and size together; installInfo() later turns a complete
 * release into the form an install takes. rollbackCandidateIdentities() relies on installInfo() to
 * pick the older releases that may be returned to. Network and format failures leave load() as
 * UpdateException with a message for the user, but a value of the wrong JSON type leaves it as
 * UpdateTypeError.
 */
#include "core/update/update_history_service.h"

#include "core/update/update_exception.h"
#include "core/update/update_http.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// A missing field and an explicit null both count as absent. A value of another type throws, which
// ends the whole load and not just this entry.
std::optional<QJsonValue> present(const QJsonObject &json, const char *key, QJsonValue::Type type)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.type() != type)
        throw UpdateTypeError(std::string("unexpected type of history field ") + key);
    return value;
}

} // namespace

UpdateReleaseNotes UpdateReleaseNotes::fromJson(const QJsonObject &json, const QString &trustedHost)
{
    const auto version = present(json, "version", QJsonValue::String);
    // Read without present(), so a build of the wrong type gives the format error below instead of
    // a type error.
    const QJsonValue build = json.value(u"build"_s);
    if (!version || !build.isDouble())
        throw UpdateFormatError(u"Sürüm geçmişi kaydı eksik."_s);

    QStringList notes;
    if (const auto list = present(json, "notes", QJsonValue::Array)) {
        for (const QJsonValue &note : list->toArray()) {
            const QString text = note.toString().trimmed();
            // Entries that are not strings, or are blank after trimming, are skipped without an
            // error.
            if (note.isString() && !text.isEmpty())
                notes.append(text);
        }
    }
    const auto downloadUrl = present(json, "downloadUrl", QJsonValue::String);
    const auto sha256 = present(json, "sha256", QJsonValue::String);
    const QJsonValue sizeValue = json.value(u"size"_s);
    // A fraction is cut off, so 2048.9 becomes 2048. A size that is not a number counts as
    // missing.
    const std::optional<qint64> size =
        sizeValue.isDouble() ? std::optional<qint64>(qint64(std::trunc(sizeValue.toDouble()))) : std::nullopt;
    const UpdateDelivery delivery = updateDeliveryFrom(json.value(u"delivery"_s));
    const auto publishedText = present(json, "publishedAt", QJsonValue::String);
    // The value is not kept; the call is there to reject a field that is not a boolean.
    present(json, "mandatory", QJsonValue::Bool);

    UpdateReleaseNotes release;
    release.notes = notes;
    release.delivery = delivery;
    if (publishedText) {
        const QDateTime when = QDateTime::fromString(publishedText->toString(), Qt::ISODateWithMs);
        if (when.isValid())
            release.publishedAt = when;
    }
    // A record with none of the three is a notes-only entry and is accepted. One of them alone is
    // enough to require the full check.
    if (downloadUrl || sha256 || size) {
        // Without a downloadUrl this address is empty and therefore relative, so a record with
        // only a digest or size is rejected below.
        const QUrl address(downloadUrl ? downloadUrl->toString() : QString(), QUrl::StrictMode);
        const QString digest = sha256 ? sha256->toString().toLower() : QString();
        bool valid = address.isValid() && !address.isRelative() && isTrustedUpdateUri(address, delivery, trustedHost);
        // A package needs digest and size as well, and 1023 bytes is already too small. Other
        // deliveries pass on the address alone.
        if (valid && delivery == UpdateDelivery::package)
            valid = sha256 && isSha256Text(digest) && size && *size >= 1024;
        if (!valid)
            throw UpdateFormatError(u"Sürüm paketi doğrulanamadı."_s);
        release.downloadUrl = address;
        if (sha256)
            release.sha256 = digest;
        release.size = size;
    }
    // The build field overrides any build in the version text: "1.4.2+3" with build 7 becomes
    // 1.4.2+7.
    release.version = AppVersion::parse(version->toString(), int(std::trunc(build.toDouble())));
    return release;
}

std::optional<UpdateInfo> UpdateReleaseNotes::installInfo() const
{
    // Store releases need only their address; the missing digest and size are filled with an empty
    // text and 0 below.
    if (!downloadUrl || (delivery != UpdateDelivery::appStore && (!sha256 || !size)))
        return std::nullopt;
    UpdateInfo info;
    info.version = version;
    info.downloadUrl = *downloadUrl;
    info.sha256 = sha256.value_or(QString());
    info.size = size.value_or(0);
    info.notes = notes;
    info.mandatory = false;
    info.delivery = delivery;
    return info;
}

QStringList rollbackCandidateIdentities(const QList<UpdateReleaseNotes> &releases,
                                        const std::optional<AppVersion> &running)
{
    QStringList identities;
    if (!running)
        return identities;
    // The list is not sorted here, so its order decides which three are taken. The release must be
    // strictly older, build included.
    for (const UpdateReleaseNotes &release : releases) {
        if (identities.size() == 3)
            break;
        if (release.installInfo() && release.version.compareTo(*running) < 0)
            identities.append(release.version.identity());
    }
    return identities;
}

UpdateHistoryService::UpdateHistoryService(QUrl historyUri) : UpdateHistoryService(std::move(historyUri), Options{}) {}

UpdateHistoryService::UpdateHistoryService(QUrl historyUri, Options options)
    : historyUri_(std::move(historyUri)), options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>())
{
}

UpdateHistoryService::~UpdateHistoryService() = default;

void UpdateHistoryService::dispose()
{
    if (network_)
        network_->clearConnectionCache();
}

QCoro::Task<QList<UpdateReleaseNotes>> UpdateHistoryService::load()
{
    QUrl url = historyUri_;
    QUrlQuery query(url);
    // Old values are removed first so neither parameter appears twice; other query items of the
    // address stay.
    query.removeAllQueryItems(u"limit"_s);
    query.removeAllQueryItems(u"t"_s);
    query.addQueryItem(u"limit"_s, u"40"_s);
    // The current time makes each address different, so a cache on the way does not answer with an
    // old history.
    query.addQueryItem(u"t"_s, QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);

    const UpdateHttpAnswer answer =
        co_await fetchWithin(*network_, updateRequest(url, "application/json", options_.tls), options_.limit);
    switch (answer.failure) {
    case UpdateHttpFailure::none:
        break;
    case UpdateHttpFailure::timeout:
        throw UpdateException(u"Güncelleme geçmişi isteği zaman aşımına uğradı."_s);
    case UpdateHttpFailure::socket:
        throw UpdateException(u"Güncelleme sunucusuna ulaşılamadı."_s);
    case UpdateHttpFailure::protocol:
        throw UpdateException(u"Güncelleme geçmişi bağlantısı kurulamadı."_s);
    case UpdateHttpFailure::other:
        // Not an UpdateException: the raw error text goes to the caller untranslated.
        throw std::runtime_error(answer.errorText.toStdString());
    }
    if (answer.status != 200)
        throw UpdateException(u"Güncelleme geçmişi sunucusu yanıt vermedi."_s);

    try {
        const std::optional<QJsonObject> history = strictJsonObject(answer.body);
        if (!history || !history->value(u"releases"_s).isArray())
            throw UpdateFormatError(u"Beklenmeyen güncelleme geçmişi biçimi."_s);
        QList<UpdateReleaseNotes> releases;
        for (const QJsonValue &entry : history->value(u"releases"_s).toArray()) {
            // Skipped entries do not count towards maxReleases.
            if (!entry.isObject())
                continue;
            if (releases.size() == maxReleases)
                break;
            // Downloads are checked against the host that served the history. One malformed entry
            // fails the whole list.
            releases.append(UpdateReleaseNotes::fromJson(entry.toObject(), historyUri_.host()));
        }
        co_return releases;
    } catch (const UpdateFormatError &) {
        throw UpdateException(u"Güncelleme geçmişi doğrulanamadı."_s);
    }
}

} // namespace velnora
