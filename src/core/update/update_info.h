#pragma once

#include "core/update/app_version.h"

#include <QJsonObject>
#include <QStringList>
#include <QUrl>

namespace velnora {

enum class UpdateDelivery { package, appStore };

// One installable release.
struct UpdateInfo {
    AppVersion version;
    QUrl downloadUrl;
    QString sha256;
    qint64 size = 0;
    QStringList notes;
    bool mandatory = false;
    UpdateDelivery delivery = UpdateDelivery::package;

    QString displayVersion() const { return version.toString(); }

    // Validates one manifest object. Throws UpdateFormatError with the validation text, or
    // UpdateTypeError for a value of the wrong JSON type.
    static UpdateInfo fromJson(const QJsonObject &json, const QString &trustedHost);
};

// The hosts a release may come from, fixed in the build (tests replace them).
struct UpdateTrust {
    QStringList storeHosts;
    QString releaseHost;
    QStringList releasePath; // the account and repository segments

    static const UpdateTrust &build();
};

// Whether a download address may be used for a release of that delivery kind.
bool isTrustedUpdateUri(const QUrl &uri, UpdateDelivery delivery, const QString &trustedHost,
                        const UpdateTrust &trust = UpdateTrust::build());

// Delivery from the JSON text: exactly "app_store" is the store, anything else a package.
UpdateDelivery updateDeliveryFrom(const QJsonValue &value);

// 64 lower-case hexadecimal digits.
bool isSha256Text(const QString &text);

} // namespace velnora
