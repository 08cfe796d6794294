#pragma once

#include "notification_message.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velnora {

using NotificationCallback = std::function<QCoro::Task<void>(NotificationCallbackDetails)>;

// The channel side of the notification plug-in; the instance is made on first use.
class WindowsNotificationPlatform {
public:
    virtual ~WindowsNotificationPlatform() = default;

    static WindowsNotificationPlatform &instance();
    // Replaces the instance (tests); the old one is dropped.
    static void setInstance(std::unique_ptr<WindowsNotificationPlatform> platform);

    virtual QCoro::Task<void> init() = 0;
    virtual QCoro::Task<void> registerAumid(QString aumid, QString displayName) = 0;
    virtual QCoro::Task<void> showNotificationPluginTemplate(NotificationMessage message, QString applicationId) = 0;
    virtual QCoro::Task<void> bringAppToForeground() = 0;
    virtual QCoro::Task<void> setCallback(NotificationCallback callback) = 0;
};

} // namespace velnora
