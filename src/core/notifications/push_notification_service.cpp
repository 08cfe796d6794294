/*
 * Registers the device's push token with the server and withdraws it again; either request needs
 * both a device token and an access token. A sync first waits for the token provider's start-up,
 * which runs once and is shared through two flags and the `initialized` signal, then fetches both
 * tokens and posts them. Unregistering skips that wait and uses whatever token the provider has
 * now. The service may be destroyed during a `co_await`, so a QPointer is checked before members
 * are touched again.
 */
#include "core/notifications/push_notification_service.h"

#include "core/network/api_client.h"
#include "build_config.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QPointer>

namespace velnora {

using namespace Qt::StringLiterals;

std::optional<VelnoraFirebaseConfig> VelnoraFirebaseConfig::current()
{
    return std::nullopt; // no push configuration in this build
}

QCoro::Task<void> UnconfiguredPushTokenProvider::initialize()
{
    co_return;
}

// A null `tokenProvider` is replaced here, so `tokenProvider_` is never null later. `client` is
// kept by reference and must outlive the service.
PushNotificationService::PushNotificationService(ApiClient &client, AccessTokenProvider accessToken,
                                                 std::unique_ptr<PushTokenProvider> tokenProvider, QObject *parent)
    : QObject(parent), client_(client), accessToken_(std::move(accessToken)),
      tokenProvider_(tokenProvider ? std::move(tokenProvider) : std::make_unique<UnconfiguredPushTokenProvider>())
{
}

PushNotificationService::~PushNotificationService() = default;

QCoro::Task<void> PushNotificationService::initialize()
{
    if (initializationStarted_) {
        co_await ensureInitialized();
        co_return;
    }
    // Set before the first suspension, so a call arriving meanwhile joins this run instead of
    // starting a second one.
    initializationStarted_ = true;
    QPointer<PushNotificationService> self(this);
    std::exception_ptr failure;
    try {
        co_await tokenProvider_->initialize();
    } catch (...) {
        // Held back until the flag and the signal are out; otherwise a failed start would leave
        // the waiters suspended. Only the call that started the run gets the exception, the joined
        // ones return normally.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    initializationDone_ = true;
    emit initialized();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PushNotificationService::ensureInitialized()
{
    if (!initializationStarted_) {
        co_await initialize();
        co_return;
    }
    // The signal comes once, so waiting for it after the run has ended would never finish.
    if (!initializationDone_)
        co_await qCoro(this, &PushNotificationService::initialized);
}

QCoro::Task<std::optional<PushNotificationService::Tokens>> PushNotificationService::bothTokens()
{
    const std::optional<QString> deviceToken = tokenProvider_->deviceToken();
    // Checked first, so the access token is not asked for when there is no device to register.
    if (!deviceToken || deviceToken->isEmpty())
        co_return std::nullopt;
    const std::optional<QString> accessToken = co_await accessToken_();
    if (!accessToken)
        co_return std::nullopt;
    co_return Tokens{*deviceToken, *accessToken};
}

QCoro::Task<void> PushNotificationService::syncAuthenticatedDevice()
{
    QPointer<PushNotificationService> self(this);
    try {
        co_await ensureInitialized();
        if (!self)
            co_return;
        const std::optional<Tokens> tokens = co_await bothTokens();
        if (!self || !tokens)
            co_return;
        OrderedJson body = OrderedJson::object();
        body.insert(u"token"_s, QJsonValue(tokens->device));
        body.insert(u"platform"_s, QJsonValue(u"android"_s));
        body.insert(u"app_version"_s, QJsonValue(QString::fromLatin1(VELNORA_BUILD_VERSION)));
        body.insert(u"app_build"_s, QJsonValue(QString::fromLatin1(VELNORA_BUILD_NUMBER)));
        co_await client_.postOrdered(u"push/devices"_s, tokens->access, std::move(body));
    } catch (...) {
        // registration is best effort; nothing is retried
    }
}

QCoro::Task<void> PushNotificationService::unregisterAuthenticatedDevice()
{
    QPointer<PushNotificationService> self(this);
    // No `ensureInitialized` here: before the provider has a token, nothing is sent.
    try {
        const std::optional<Tokens> tokens = co_await bothTokens();
        if (!self || !tokens)
            co_return;
        QJsonObject body;
        body.insert(u"token"_s, tokens->device);
        co_await client_.post(u"push/devices/unregister"_s, tokens->access, body);
    } catch (...) {
        // failures of the server call are swallowed
    }
}

void velnoraFirebaseMessagingBackgroundHandler(const QVariantMap &)
{
    // VelnoraFirebaseConfig::current() gives none in this build: there is no messaging platform
    // to initialise, so a background message changes nothing.
}

} // namespace velnora
