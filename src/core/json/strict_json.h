#pragma once

#include <QByteArray>

#include "core/json/json_format_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velnora {

// Strict readers: a value of the wrong kind throws JsonFormatError naming the key.

// A string; absent, null or anything else fails.
// Strict UTF-8 text holding one JSON object; none when the bytes are not valid UTF-8, not JSON or
// not an object.
std::optional<QJsonObject> jsonObjectFromUtf8(const QByteArray &bytes);

QString requiredText(const QJsonObject &json, QLatin1StringView key);
// A string, or `fallback` when absent or null; any other kind fails.
QString textOr(const QJsonObject &json, QLatin1StringView key, const QString &fallback = QString());
// A string, or none when absent or null; any other kind fails.
std::optional<QString> optionalText(const QJsonObject &json, QLatin1StringView key);
// JSON true or false, or false when absent or null; any other kind (1 included) fails.
bool flagOrFalse(const QJsonObject &json, QLatin1StringView key);
// Any JSON number truncated toward zero (7.9 gives 7); a number outside 64 bits, or anything else,
// fails.
qint64 requiredInteger(const QJsonObject &json, QLatin1StringView key);
// The same rule for one value, e.g. a list element; `key` names where it stands.
qint64 integerValue(const QJsonValue &value, QLatin1StringView key);
// Any JSON number as a real; anything else fails.
double requiredReal(const QJsonObject &json, QLatin1StringView key);
// A shown/hidden status: any JSON number truncated toward zero, exactly 1 being shown; anything
// else fails.
bool requiredStatus(const QJsonObject &json, QLatin1StringView key);
// An array; absent, null or anything else fails.
QJsonArray requiredArray(const QJsonObject &json, QLatin1StringView key);
// An object; absent, null or anything else fails.
QJsonObject requiredObject(const QJsonObject &json, QLatin1StringView key);
// An array, or the empty array when absent or null; any other kind fails.
QJsonArray arrayOrEmpty(const QJsonObject &json, QLatin1StringView key);

// Every element of the array under `key` (absent or null: none) read by Record::fromJson; an
// element that is not an object fails.
template <typename Record>
QList<Record> recordList(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonArray array = arrayOrEmpty(json, key);
    QList<Record> records;
    records.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw JsonFormatError("expected objects in the list at " + std::string(key.data(), key.size()));
        records.append(Record::fromJson(element.toObject()));
    }
    return records;
}

// Every element of the array under `key`, which must be present, read by Record::fromJson.
template <typename Record>
QList<Record> requiredRecordList(const QJsonObject &json, QLatin1StringView key)
{
    requiredArray(json, key);
    return recordList<Record>(json, key);
}

// A list of records written by their own toJson.
template <typename Record>
QJsonArray recordListJson(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

} // namespace velnora
