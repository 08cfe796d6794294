#pragma once

#include "notification_message.h"

#include <QString>

namespace velnora {

// The toast document of a plugin-template message, one line per element.
QString buildPluginTemplateXml(const NotificationMessage &message);

} // namespace velnora
