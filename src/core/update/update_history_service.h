#pragma once

#include "core/update/update_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSslConfiguration>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velnora {

// One published release of the history, with what is needed to install it again.
struct UpdateReleaseNotes {
    AppVersion version;
    QStringList notes;
    std::optional<QDateTime> publishedAt;
    std::optional<QUrl> downloadUrl;
    std::optional<QString> sha256;
    std::optional<qint64> size;
    UpdateDelivery delivery = UpdateDelivery::package;

    QString displayVersion() const { return version.toString(); }
    // Throws UpdateFormatError, or UpdateTypeError for a value of the wrong JSON type.
    static UpdateReleaseNotes fromJson(const QJsonObject &json, const QString &trustedHost);
    std::optional<UpdateInfo> installInfo() const;
};

// The releases a rollback may return to: the first three older installable ones, in list order
// (every release with the same version and build as one of them counts too).
QStringList rollbackCandidateIdentities(const QList<UpdateReleaseNotes> &releases,
                                        const std::optional<AppVersion> &running);

// Reads the release history beside the update manifest.
class UpdateHistoryService {
public:
    static constexpr int maxReleases = 20;

    struct Options {
        std::chrono::milliseconds limit{15000};
        std::optional<QSslConfiguration> tls;
    };

    explicit UpdateHistoryService(QUrl historyUri);
    UpdateHistoryService(QUrl historyUri, Options options);
    ~UpdateHistoryService();

    QCoro::Task<QList<UpdateReleaseNotes>> load();
    void dispose();

private:
    QUrl historyUri_;
    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace velnora
