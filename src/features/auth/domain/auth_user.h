#pragma once

#include <QJsonObject>
#include <QString>

namespace velnora {

// The signed-in user. `customerId` is the business id, used as the active scope.
struct AuthUser {
    qint64 id = 0;
    qint64 customerId = 0;
    int role = 0;
    QString email;
    QString name;
    QString surname;

    // Throws JsonFormatError when id, customer_id or role is missing or not a number,
    // or when email, name or surname is neither text nor null.
    static AuthUser fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Name and surname joined by one blank and trimmed; the e-mail when that is empty.
    QString displayName() const;

    bool operator==(const AuthUser &other) const = default;
};

} // namespace velnora
