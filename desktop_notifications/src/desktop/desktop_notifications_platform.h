#pragma once

#include <memory>
#include <stdexcept>

namespace velnora {

// The desktop platform of the notification plug-in. An implementation proves that it derives
// from this class by handing the class's token to the constructor.
class DesktopNotificationsPlatform {
public:
    virtual ~DesktopNotificationsPlatform() = default;

    // The registered implementation, or none.
    static DesktopNotificationsPlatform *instance();
    // Throws std::logic_error when `platform` was not made with the class's token.
    static void setInstance(std::unique_ptr<DesktopNotificationsPlatform> platform);

protected:
    struct Token {};
    static const Token &token();
    explicit DesktopNotificationsPlatform(const Token &token) : token_(&token) {}

private:
    const Token *token_;
};

} // namespace velnora
