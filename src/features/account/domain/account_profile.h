#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velnora {

// The signed-in account's profile as the server sends it under "user".
struct AccountProfile {
    QString email;
    QString name;
    QString surname;
    QString phone;
    QString country;
    std::optional<QDateTime> lastLoginAt; // the wall-clock time as sent, not converted
    QString lastLoginIp;

    // Throws JsonFormatError when "id", "customer_id" or "role" is not a number, or when a
    // text field holds anything but text or null.
    static AccountProfile fromJson(const QJsonObject &json);

    // Name and surname joined by one blank and trimmed; the e-mail when that is empty.
    QString displayName() const;
};

} // namespace velnora
