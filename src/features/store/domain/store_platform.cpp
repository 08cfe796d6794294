/*
 * Converts one store between its JSON object and the struct; both directions use the same eight
 * keys.
 */
#include "features/store/domain/store_platform.h"

#include "core/json/lenient_json.h"
#include "core/json/strict_json.h"

namespace velnora {

using namespace Qt::StringLiterals;

StorePlatform StorePlatform::fromJson(const QJsonObject &json)
{
    StorePlatform store;
    store.id = int(intValue(json.value("id"_L1)));
    store.code = textOr(json, "code"_L1);
    store.name = textOr(json, "name"_L1, u"Platform"_s);
    store.restaurant = textOr(json, "restaurant"_L1);
    store.isOpen = boolValue(json.value("is_open"_L1));
    store.isBusy = boolValue(json.value("is_busy"_L1));
    store.busyUntil = optionalText(json, "busy_until"_L1);
    // Absent and null both leave busyMinutes empty, while a present 0 is kept as 0, so "no
    // minutes" and "zero minutes" stay apart.
    const QJsonValue minutes = json.value("busy_minutes"_L1);
    if (!minutes.isUndefined() && !minutes.isNull())
        store.busyMinutes = int(intValue(minutes));
    return store;
}

QJsonObject StorePlatform::toJson() const
{
    QJsonObject json{{u"id"_s, id},           {u"code"_s, code},      {u"name"_s, name},
                     {u"restaurant"_s, restaurant}, {u"is_open"_s, isOpen}, {u"is_busy"_s, isBusy}};
    // Empty optionals are written as null, so the object has all eight keys whatever the state.
    json.insert(u"busy_until"_s, busyUntil ? QJsonValue(*busyUntil) : QJsonValue(QJsonValue::Null));
    json.insert(u"busy_minutes"_s, busyMinutes ? QJsonValue(*busyMinutes) : QJsonValue(QJsonValue::Null));
    return json;
}

} // namespace velnora
