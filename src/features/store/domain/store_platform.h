#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velnora {

// One ordering channel of the business with its store's open, busy and busy-minutes state.
struct StorePlatform {
    int id = 0;
    QString code;
    QString name = QStringLiteral("Platform");
    QString restaurant;
    bool isOpen = false;
    bool isBusy = false;
    std::optional<QString> busyUntil;
    std::optional<int> busyMinutes;

    // Lenient id, flags and minutes; a present text key of another type throws JsonFormatError.
    static StorePlatform fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const StorePlatform &) const = default;
};

} // namespace velnora
