/*
 * Turns the notification enums into their wire names and back, and converts a message to and from
 * the JSON text that travels with a toast. toPayloadMap writes the message out, and
 * fromCallbackPayload reads such a text back when an event returns it. The two must agree on key
 * names and on what null means. Reading is strict: a text that does not fit raises
 * NotificationPayloadError, and no partly filled message is returned.
 */
#include "notification_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velnora {

QString valueName(TemplateType type)
{
    return type == TemplateType::plugin ? QStringLiteral("plugin") : QStringLiteral("custom");
}

QString valueName(NotificationEvent event)
{
    switch (event) {
    case NotificationEvent::activated:
        return QStringLiteral("activated");
    case NotificationEvent::dismissedByApp:
        return QStringLiteral("dismissedByApp");
    case NotificationEvent::dismissedByUser:
        return QStringLiteral("dismissedByUser");
    case NotificationEvent::dismissedByTimeout:
        return QStringLiteral("dismissedByTimeout");
    }
    // Reached only by a value outside the four enumerators; the result is then a null string.
    return {};
}

std::optional<NotificationEvent> notificationEventFromName(const QString &name)
{
    // Searching through valueName keeps the spelling in one place. The match is exact and
    // case-sensitive, so "Activated" finds nothing. A new enumerator has to be added to this list
    // as well as to the switch, or its name will not be recognised.
    for (auto event : {NotificationEvent::activated, NotificationEvent::dismissedByApp,
                       NotificationEvent::dismissedByUser, NotificationEvent::dismissedByTimeout}) {
        if (valueName(event) == name)
            return event;
    }
    return std::nullopt;
}

QString valueName(NotificationDuration duration)
{
    return duration == NotificationDuration::longDuration ? QStringLiteral("long") : QStringLiteral("short");
}

namespace {

OrderedJson textOrNull(const std::optional<QString> &text)
{
    // An absent text becomes a JSON null, so its key still appears in the map; optionalText reads
    // that null back as absent. An empty text stays an empty string and remains distinct from
    // absent.
    return text ? OrderedJson(QJsonValue(*text)) : OrderedJson();
}

OrderedJson orderedFrom(const QJsonValue &value)
{
    if (value.isObject()) {
        OrderedJson object = OrderedJson::object();
        // The named copy gives begin() and end() the same object to walk. QJsonObject iterates in
        // key order, so a payload built as b, a is written as a, b.
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(it.key(), orderedFrom(it.value()));
        return object;
    }
    if (value.isArray()) {
        OrderedJson array = OrderedJson::array();
        for (const QJsonValue &element : value.toArray())
            array.append(orderedFrom(element));
        return array;
    }
    return OrderedJson(value);
}

std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key and an explicit null both mean "no text"; any other type that is not a string,
    // such as the number 5, is refused instead of being converted.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw NotificationPayloadError(std::string("payload field is not a text: ") + key);
    return value.toString();
}

} // namespace

OrderedJson NotificationMessage::toPayloadMap() const
{
    OrderedJson map = OrderedJson::object();
    map.insert(QStringLiteral("title"), textOrNull(title));
    map.insert(QStringLiteral("body"), textOrNull(body));
    map.insert(QStringLiteral("tag"), OrderedJson(QJsonValue(tag)));
    map.insert(QStringLiteral("image"), textOrNull(image));
    map.insert(QStringLiteral("largeImage"), textOrNull(largeImage));
    map.insert(QStringLiteral("heroImage"), textOrNull(heroImage));
    map.insert(QStringLiteral("attribution"), textOrNull(attribution));
    map.insert(QStringLiteral("group"), textOrNull(group));
    map.insert(QStringLiteral("launch"), textOrNull(launch));
    map.insert(QStringLiteral("templateType"), OrderedJson(QJsonValue(valueName(templateType))));
    map.insert(QStringLiteral("payload"), orderedFrom(payload));
    return map;
}

NotificationMessage NotificationMessage::fromCallbackPayload(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Valid JSON is not enough: an array at the top level, such as [1], is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw NotificationPayloadError("payload is not a JSON object");
    const QJsonObject object = document.object();

    NotificationMessage message;
    const QJsonValue tag = object.value(u"tag");
    // The tag is the one text that must be present; an empty string is accepted, null is not.
    if (!tag.isString())
        throw NotificationPayloadError("payload has no text tag");
    message.tag = tag.toString();
    message.title = optionalText(object, "title");
    message.body = optionalText(object, "body");
    message.image = optionalText(object, "image");
    message.largeImage = optionalText(object, "largeImage");
    message.heroImage = optionalText(object, "heroImage");
    message.attribution = optionalText(object, "attribution");
    message.group = optionalText(object, "group");
    message.launch = optionalText(object, "launch");

    const QJsonValue payload = object.value(u"payload");
    // An absent or null payload passes this check, and toObject() then yields an empty object.
    if (!payload.isUndefined() && !payload.isNull() && !payload.isObject())
        throw NotificationPayloadError("payload field is not an object");
    message.payload = payload.toObject();

    // A missing or non-string value turns into an empty string here, matches neither name and ends
    // in the throw below.
    const QString templateName = object.value(u"templateType").toString();
    if (templateName == valueName(TemplateType::plugin))
        message.templateType = TemplateType::plugin;
    else if (templateName == valueName(TemplateType::custom))
        message.templateType = TemplateType::custom;
    else
        throw NotificationPayloadError("payload has no known template type");
    return message;
}

} // namespace velnora
