#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velnora {

// One entry of the table list, read strictly: a value of the wrong JSON kind (a number sent as
// text included) throws JsonFormatError. Integers are truncated toward zero.
struct RestaurantTable {
    qint64 id = 0;
    std::optional<qint64> salonId;
    std::optional<QString> salonName;
    QString name;
    qint64 capacity = 0;
    qint64 rank = 0;
    QString qrCode;
    bool occupied = false;
    std::optional<qint64> openOrderId;
    qint64 personCount = 0;
    double total = 0;

    static RestaurantTable fromJson(const QJsonObject &json);
    // All eleven fields; none is written as null.
    QJsonObject toJson() const;

    // The ticket state of the table: flag, persons and total as given; the open order id cleared
    // with `clearOpenOrderId`, else the given one, else the old one.
    RestaurantTable copyWith(bool occupied, qint64 personCount, double total,
                             std::optional<qint64> openOrderId = std::nullopt, bool clearOpenOrderId = false) const;

    bool operator==(const RestaurantTable &) const = default;
};

} // namespace velnora
