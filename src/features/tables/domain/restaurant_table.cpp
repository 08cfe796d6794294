/*
 * Reads a RestaurantTable from a JSON object, writes it back under the same keys, and derives
 * copies with a new ticket state. Each field passes a check of its JSON kind before it is stored,
 * and the first mismatch throws with the key in the message, so a caller gets a complete table or
 * an exception. Optional ids and the salon name keep absence as nullopt and are written as null,
 * which the reader accepts again.
 */
#include "features/tables/domain/restaurant_table.h"

#include "core/json/json_format_error.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *expected, QLatin1StringView key)
{
    throw JsonFormatError(std::string("expected ") + expected + " at " + std::string(key.data(), key.size()));
}

// A JSON number truncated toward zero; a non-finite or out-of-range number fails too.
qint64 truncated(const QJsonValue &value, QLatin1StringView key)
{
    // Checking before the cast matters, because converting a double outside the qint64 range is
    // undefined in C++. The upper bound uses >= since the largest qint64 rounds up to 2^63 as a
    // double, which no longer fits; the lower bound, -2^63, is exact and allowed. So -2.7 gives
    // -2, while 2^63 and NaN fail.
    const double number = value.toDouble();
    const double whole = std::trunc(number);
    if (!std::isfinite(whole) || whole < double(std::numeric_limits<qint64>::min())
        || whole >= double(std::numeric_limits<qint64>::max()))
        fail("an integer", key);
    return qint64(whole);
}

qint64 requiredInteger(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        fail("a number", key);
    return truncated(value, key);
}

std::optional<qint64> optionalInteger(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    // QJsonObject::value returns Undefined for a missing key, so a missing member and an explicit
    // null both read as nullopt.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        fail("a number or null", key);
    return truncated(value, key);
}

std::optional<QString> optionalString(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail("a text or null", key);
    return value.toString();
}

QJsonValue orNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

RestaurantTable RestaurantTable::fromJson(const QJsonObject &json)
{
    RestaurantTable table;
    table.id = requiredInteger(json, "id"_L1);
    table.salonId = optionalInteger(json, "salon_id"_L1);
    table.salonName = optionalString(json, "salon_name"_L1);
    const QJsonValue name = json.value("name"_L1);
    if (!name.isString())
        fail("a text", "name"_L1);
    table.name = name.toString();
    table.capacity = requiredInteger(json, "capacity"_L1);
    table.rank = requiredInteger(json, "rank"_L1);
    // Absence is not kept for this field: a missing or null code becomes an empty text, which
    // toJson writes as a text, not null.
    table.qrCode = optionalString(json, "qr_code"_L1).value_or(QString());
    const QJsonValue occupied = json.value("occupied"_L1);
    // A missing or null flag leaves the struct's default, false; the total below follows the same
    // pattern and stays 0.
    if (!occupied.isUndefined() && !occupied.isNull()) {
        if (!occupied.isBool())
            fail("true or false", "occupied"_L1);
        table.occupied = occupied.toBool();
    }
    table.openOrderId = optionalInteger(json, "open_order_id"_L1);
    table.personCount = optionalInteger(json, "person_count"_L1).value_or(0);
    const QJsonValue total = json.value("total"_L1);
    if (!total.isUndefined() && !total.isNull()) {
        if (!total.isDouble())
            fail("a number", "total"_L1);
        table.total = total.toDouble();
    }
    return table;
}

QJsonObject RestaurantTable::toJson() const
{
    QJsonObject json;
    json.insert(u"id"_s, id);
    json.insert(u"salon_id"_s, orNull(salonId));
    json.insert(u"salon_name"_s, salonName ? QJsonValue(*salonName) : QJsonValue(QJsonValue::Null));
    json.insert(u"name"_s, name);
    json.insert(u"capacity"_s, capacity);
    json.insert(u"rank"_s, rank);
    json.insert(u"qr_code"_s, qrCode);
    json.insert(u"occupied"_s, occupied);
    json.insert(u"open_order_id"_s, orNull(openOrderId));
    json.insert(u"person_count"_s, personCount);
    json.insert(u"total"_s, total);
    return json;
}

RestaurantTable RestaurantTable::copyWith(bool occupied, qint64 personCount, double total,
                                          std::optional<qint64> openOrderId, bool clearOpenOrderId) const
{
    RestaurantTable copy = *this;
    copy.occupied = occupied;
    copy.personCount = personCount;
    copy.total = total;
    // An empty openOrderId means "keep", so removing the id needs its own flag, and that flag
    // wins. From an old id of 7, passing 9 gives 9, passing nothing keeps 7, and clearing gives
    // nullopt even when 9 is passed.
    if (clearOpenOrderId)
        copy.openOrderId = std::nullopt;
    else if (openOrderId)
        copy.openOrderId = openOrderId;
    return copy;
}

} // namespace velnora
