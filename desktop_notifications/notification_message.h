#pragma once

#include "core/json/ordered_json.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velnora {

// Who builds the toast's XML: this package (plugin) or the caller (custom).
enum class TemplateType { plugin, custom };
QString valueName(TemplateType type);

// What the native half reports; the value names are the method names of its calls.
enum class NotificationEvent { activated, dismissedByApp, dismissedByUser, dismissedByTimeout };
QString valueName(NotificationEvent event);
std::optional<NotificationEvent> notificationEventFromName(const QString &name);

// How long a toast stays; the value name goes into the XML.
enum class NotificationDuration { shortDuration, longDuration };
QString valueName(NotificationDuration duration);

struct NotificationAudio {
    bool silent = true;
};

// A payload text that is not a message as this package writes it.
class NotificationPayloadError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One toast.
struct NotificationMessage {
    QString tag;
    TemplateType templateType = TemplateType::plugin;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> image;
    std::optional<QString> largeImage;
    std::optional<QString> heroImage;
    std::optional<QString> attribution;
    std::optional<QString> group;
    std::optional<QString> launch;
    QJsonObject payload;
    std::optional<NotificationAudio> audio;
    std::optional<NotificationDuration> duration;

    // The map sent as the payload of a toast, its keys in a fixed order.
    OrderedJson toPayloadMap() const;
    // Reads a payload text back; audio and duration are not part of it. Throws NotificationPayloadError.
    static NotificationMessage fromCallbackPayload(const QString &json);
};

// One event of the native half.
struct NotificationCallbackDetails {
    NotificationEvent event = NotificationEvent::activated;
    NotificationMessage message;
    std::optional<QString> arguments;
    QMap<QString, QString> userInput;
};

} // namespace velnora
