/*
 * Declares the channel-based notification platform and the channel name that the native half uses
 * too. Its calls go out through channel_, while events come in through a handler tied to the
 * shared state instead of the object.
 */
#pragma once

#include "method_channel.h"
#include "windows_notification_platform_interface.h"

namespace velnora {

// The name of the channel to the native half.
inline constexpr char kWindowsNotificationChannel[] = "windows_notification";

// The platform over the "windows_notification" channel.
class MethodChannelWindowsNotification : public WindowsNotificationPlatform {
public:
    MethodChannelWindowsNotification();
    ~MethodChannelWindowsNotification() override;

    QCoro::Task<void> init() override;
    QCoro::Task<void> registerAumid(QString aumid, QString displayName) override;
    QCoro::Task<void> showNotificationPluginTemplate(NotificationMessage message, QString applicationId) override;
    QCoro::Task<void> bringAppToForeground() override;
    QCoro::Task<void> setCallback(NotificationCallback callback) override;

    const MethodChannel &channel() const { return channel_; }
    bool handlerInstalled() const { return handlerInstalled_; }

private:
    struct State;
    void installHandler();
    // Static, with the state passed in, so that a running call does not depend on the object still
    // existing.
    static QCoro::Task<QVariant> handleCall(std::shared_ptr<State> state, QString method, QVariant arguments);

    MethodChannel channel_;
    std::shared_ptr<State> state_;
    // Set after the first successful setCallback and not reset.
    bool handlerInstalled_ = false;
};

} // namespace velnora
