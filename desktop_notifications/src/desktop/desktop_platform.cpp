/*
 * Holds the process's single desktop platform and builds the desktop implementation around its
 * D-Bus back end. registerWith creates that implementation, whose constructor installs the back
 * end as channel handler, and then hands ownership to setInstance.
 */
#include "src/desktop/desktop_notifications_platform.h"
#include "src/desktop/windows_desktop.h"
#include "src/linux/freedesktop_notifications.h"

namespace velnora {

namespace {
std::unique_ptr<DesktopNotificationsPlatform> &desktopInstance()
{
    static std::unique_ptr<DesktopNotificationsPlatform> instance;
    return instance;
}
} // namespace

const DesktopNotificationsPlatform::Token &DesktopNotificationsPlatform::token()
{
    static const Token value;
    return value;
}

DesktopNotificationsPlatform *DesktopNotificationsPlatform::instance()
{
    return desktopInstance().get();
}

void DesktopNotificationsPlatform::setInstance(std::unique_ptr<DesktopNotificationsPlatform> platform)
{
    // The address of the token is compared, not its content, since Token is empty. A null platform
    // skips the check and clears the registration.
    if (platform && platform->token_ != &token())
        throw std::logic_error("desktop notifications platform made without the platform token");
    desktopInstance() = std::move(platform);
}

WindowsDesktopNotifications::WindowsDesktopNotifications()
    : DesktopNotificationsPlatform(token()), backend_(std::make_unique<FreedesktopNotifications>())
{
    backend_->install();
}

WindowsDesktopNotifications::~WindowsDesktopNotifications() = default;

void WindowsDesktopNotifications::registerWith()
{
    setInstance(std::make_unique<WindowsDesktopNotifications>());
}

} // namespace velnora
