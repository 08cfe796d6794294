#pragma once

#include "notification_message.h"
#include "windows_notification_platform_interface.h"

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace velnora {

// A rejected argument of the facade, named after the parameter.
class NotificationArgumentError : public std::invalid_argument {
public:
    NotificationArgumentError(QString name, QString message)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString()), name(std::move(name)),
          message(std::move(message))
    {
    }
    QString name;
    QString message;
};

// The plug-in as the application uses it; every call goes to the platform instance.
class WindowsNotification {
public:
    explicit WindowsNotification(QString applicationId) : applicationId_(std::move(applicationId)) {}

    const QString &applicationId() const { return applicationId_; }

    // Throws NotificationArgumentError before anything is sent.
    QCoro::Task<void> registerAumid(QString aumid, QString displayName) const;
    QCoro::Task<void> init() const;
    QCoro::Task<void> setCallback(NotificationCallback callback) const;
    QCoro::Task<void> showNotificationPluginTemplate(NotificationMessage message) const;
    QCoro::Task<void> bringAppToForeground() const;

private:
    QString applicationId_;
};

} // namespace velnora
