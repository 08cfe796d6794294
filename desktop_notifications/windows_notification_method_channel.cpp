/*
 * The application side of the notification channel: outgoing calls become method names with
 * argument maps, and incoming events become NotificationCallbackDetails for the registered
 * callback. The message's JSON is sent along with the toast and comes back in the event, which is
 * how handleCall rebuilds the message without keeping a list of shown toasts. Events reach a
 * callback only after setCallback has stored one and installed the handler.
 */
#include "windows_notification_method_channel.h"

#include "src/toast_xml.h"

#include <QVariantMap>

namespace velnora {

namespace {
std::unique_ptr<WindowsNotificationPlatform> &platformInstance()
{
    static std::unique_ptr<WindowsNotificationPlatform> instance;
    return instance;
}
} // namespace

WindowsNotificationPlatform &WindowsNotificationPlatform::instance()
{
    auto &instance = platformInstance();
    // Created on first use, and again on the next call after setInstance was given null.
    if (!instance)
        instance = std::make_unique<MethodChannelWindowsNotification>();
    return *instance;
}

void WindowsNotificationPlatform::setInstance(std::unique_ptr<WindowsNotificationPlatform> platform)
{
    platformInstance() = std::move(platform);
}

// Shared with the installed handler, which outlives a replaced instance.
struct MethodChannelWindowsNotification::State {
    NotificationCallback callback;
};

MethodChannelWindowsNotification::MethodChannelWindowsNotification()
    : channel_(QString::fromLatin1(kWindowsNotificationChannel)), state_(std::make_shared<State>())
{
}

MethodChannelWindowsNotification::~MethodChannelWindowsNotification()
{
    // The installed handler still shares this state; with the callback cleared it answers later
    // events with an empty result.
    state_->callback = nullptr;
}

QCoro::Task<void> MethodChannelWindowsNotification::init()
{
    co_await channel_.invokeMethod(QStringLiteral("init"));
}

QCoro::Task<void> MethodChannelWindowsNotification::registerAumid(QString aumid, QString displayName)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("aumid"), aumid);
    arguments.insert(QStringLiteral("display_name"), displayName);
    co_await channel_.invokeMethod(QStringLiteral("register_aumid"), arguments);
}

QCoro::Task<void> MethodChannelWindowsNotification::showNotificationPluginTemplate(NotificationMessage message,
                                                                                    QString applicationId)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("tag"), message.tag);
    arguments.insert(QStringLiteral("template"), buildPluginTemplateXml(message));
    // The receiver keeps this text as it is and returns it with each event of the toast;
    // handleCall parses it again.
    arguments.insert(QStringLiteral("payload"), QString::fromUtf8(message.toPayloadMap().toJson()));
    arguments.insert(QStringLiteral("application_id"), applicationId);
    // An absent group or launch is left out of the map, which the D-Bus back end reads as no
    // value.
    if (message.group)
        arguments.insert(QStringLiteral("group"), *message.group);
    if (message.launch)
        arguments.insert(QStringLiteral("launch"), *message.launch);
    co_await channel_.invokeMethod(QStringLiteral("show_toast"), arguments);
}

QCoro::Task<void> MethodChannelWindowsNotification::bringAppToForeground()
{
    co_await channel_.invokeMethod(QStringLiteral("bring_to_front"));
}

QCoro::Task<void> MethodChannelWindowsNotification::setCallback(NotificationCallback callback)
{
    // Awaited first: if "init" throws, the previous callback stays in place and no handler is
    // installed.
    co_await channel_.invokeMethod(QStringLiteral("init"));
    state_->callback = std::move(callback);
    // The handler reads the callback from the shared state at each event, so a later setCallback
    // just swaps the callback and needs no second installation.
    if (!handlerInstalled_) {
        installHandler();
        handlerInstalled_ = true;
    }
}

void MethodChannelWindowsNotification::installHandler()
{
    std::shared_ptr<State> state = state_;
    channel_.setMethodCallHandler([state](QString method, QVariant arguments) {
        return handleCall(state, std::move(method), std::move(arguments));
    });
}

QCoro::Task<QVariant> MethodChannelWindowsNotification::handleCall(std::shared_ptr<State> state, QString method,
                                                                   QVariant arguments)
{
    if (!state->callback)
        co_return QVariant();
    const std::optional<NotificationEvent> event = notificationEventFromName(method);
    if (!event)
        co_return QVariant();
    if (arguments.typeId() != QMetaType::QVariantMap)
        throw MethodChannelError(QStringLiteral("bad_arguments"), QStringLiteral("the arguments of %1 are not a map").arg(method));
    const QVariantMap map = arguments.toMap();

    NotificationCallbackDetails details;
    details.event = *event;
    const QVariant payload = map.value(QStringLiteral("payload"));
    try {
        // A missing payload is read as an empty object, which has no tag and therefore throws; the
        // event is then dropped quietly like any foreign one.
        details.message = NotificationMessage::fromCallbackPayload(
            payload.isValid() && !payload.isNull() ? payload.toString() : QStringLiteral("{}"));
    } catch (const NotificationPayloadError &) {
        co_return QVariant(); // not a toast of this package
    }
    const QVariant launchArguments = map.value(QStringLiteral("arguments"));
    if (launchArguments.isValid() && !launchArguments.isNull())
        details.arguments = launchArguments.toString();
    const QVariantMap userInput = map.value(QStringLiteral("user_input")).toMap();
    for (auto it = userInput.begin(); it != userInput.end(); ++it)
        details.userInput.insert(it.key(), it.value().toString());

    // The copy keeps the callable alive while it is awaited, even if setCallback replaces the
    // stored one or the destructor clears it meanwhile.
    const NotificationCallback callback = state->callback;
    co_await callback(std::move(details));
    co_return QVariant();
}

} // namespace velnora
