/*
 * Forwards each call of the notification facade to the current platform instance and waits for it,
 * adding two argument checks on registration and the stored application id when a message is
 * shown.
 */
#include "desktop_notifications.h"

namespace velnora {

QCoro::Task<void> WindowsNotification::registerAumid(QString aumid, QString displayName) const
{
    // Both checks come before the first wait, so a rejected argument reaches no platform code; the
    // error surfaces when the caller awaits the task.
    for (const QChar c : aumid) {
        if (c.isSpace())
            throw NotificationArgumentError(QStringLiteral("aumid"), QStringLiteral("must not contain whitespace"));
    }
    if (displayName.trimmed().isEmpty())
        throw NotificationArgumentError(QStringLiteral("displayName"), QStringLiteral("must not be empty"));
    co_await WindowsNotificationPlatform::instance().registerAumid(std::move(aumid), std::move(displayName));
}

QCoro::Task<void> WindowsNotification::init() const
{
    co_await WindowsNotificationPlatform::instance().init();
}

QCoro::Task<void> WindowsNotification::setCallback(NotificationCallback callback) const
{
    co_await WindowsNotificationPlatform::instance().setCallback(std::move(callback));
}

QCoro::Task<void> WindowsNotification::showNotificationPluginTemplate(NotificationMessage message) const
{
    // Copied into the coroutine, so the argument does not refer to the facade's own member.
    const QString applicationId = applicationId_;
    co_await WindowsNotificationPlatform::instance().showNotificationPluginTemplate(std::move(message), applicationId);
}

QCoro::Task<void> WindowsNotification::bringAppToForeground() const
{
    co_await WindowsNotificationPlatform::instance().bringAppToForeground();
}

} // namespace velnora
