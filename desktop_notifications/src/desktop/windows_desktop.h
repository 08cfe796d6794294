#pragma once

#include "src/desktop/desktop_notifications_platform.h"

namespace velnora {

class FreedesktopNotifications;

// The desktop implementation: registered once at start-up, it also makes the D-Bus back end the
// native half of the notification channel.
class WindowsDesktopNotifications : public DesktopNotificationsPlatform {
public:
    WindowsDesktopNotifications();
    ~WindowsDesktopNotifications() override;

    static void registerWith();

    FreedesktopNotifications *backend() const { return backend_.get(); }

private:
    std::unique_ptr<FreedesktopNotifications> backend_;
};

} // namespace velnora
