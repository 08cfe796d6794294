#pragma once

#include "core/json/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velnora {

// One platform integration as the server sends it; it carries no secret.
struct IntegrationRecord {
    int id = 0;
    QString platformCode;
    QString restaurantName;
    bool isActive = false;
    bool isConnected = false;
    bool isPending = false;
    QString lastCheckAt;
    QString externalIdLabel;
    QString externalId;
    QString chainCode;

    // Lenient id and flags; a text key holding anything but text or null throws JsonFormatError.
    static IntegrationRecord fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const IntegrationRecord &) const = default;
};

// The body of a create or an update: every key always, in a fixed order. The secrets are held
// only until the request is sent.
struct IntegrationInput {
    QString platformCode;
    QString restaurantName;
    QString supplierId;
    QString apiKey;
    QString apiSecret;
    QString restaurantId;
    QString restaurantSecret;
    QString branchVendorId;

    OrderedJson toJson() const;

    bool operator==(const IntegrationInput &) const = default;
};

// The answer of create, update, test and approve.
struct IntegrationResult {
    static inline const QString defaultMessage = QStringLiteral("İşlem tamamlandı.");

    // None when the server answered with success but without a readable integration.
    std::optional<IntegrationRecord> integration;
    QString message = defaultMessage;

    // Reads the whole answer object; never throws (the answer was a success).
    static IntegrationResult fromAnswer(const QJsonObject &answer);
};

} // namespace velnora
