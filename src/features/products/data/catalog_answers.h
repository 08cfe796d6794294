#pragma once

#include "core/json/json_format_error.h"
#include "core/json/ordered_json.h"
#include "core/json/strict_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velnora::catalog {

// The object under the answer's "data".
inline QJsonObject dataOf(const QJsonObject &answer)
{
    return requiredObject(answer, QLatin1StringView("data"));
}

// The single record under data.<key> of a create or update. The server answered 2xx, so the
// change may well be made: an unreadable record gives none instead of failing the call, and the
// caller re-lists.
template <typename Record>
std::optional<Record> changedRecord(const QJsonObject &answer, QLatin1StringView key)
{
    try {
        return Record::fromJson(requiredObject(dataOf(answer), key));
    } catch (const JsonFormatError &) {
        return std::nullopt;
    }
}

// {"ids": [...]} of a reorder.
inline OrderedJson idsBody(const QList<qint64> &ids)
{
    OrderedJson list = OrderedJson::array();
    for (qint64 id : ids)
        list.append(QJsonValue(id));
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("ids"), std::move(list));
    return body;
}

// "status" on the wire: 1 shown, 0 hidden.
inline QJsonValue statusValue(bool isActive)
{
    return QJsonValue(isActive ? 1 : 0);
}

} // namespace velnora::catalog
