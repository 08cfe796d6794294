#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace velnora {

class ApiClient;

// The push-messaging configuration of a build that is set up for push; this build carries none.
struct VelnoraFirebaseConfig {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;

    static std::optional<VelnoraFirebaseConfig> current();
};

// Where the device's push token comes from.
class PushTokenProvider {
public:
    virtual ~PushTokenProvider() = default;
    virtual QCoro::Task<void> initialize() = 0;
    virtual std::optional<QString> deviceToken() const = 0;
};

// The provider of a build without a push configuration: it initialises at once and never
// yields a token.
class UnconfiguredPushTokenProvider : public PushTokenProvider {
public:
    QCoro::Task<void> initialize() override;
    std::optional<QString> deviceToken() const override { return std::nullopt; }
};

// Registers the device's push token with the server after sign-in and unregisters it before
// sign-out. Without a device token (always, in this build) no request is sent.
class PushNotificationService : public QObject {
    Q_OBJECT
public:
    using AccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    PushNotificationService(ApiClient &client, AccessTokenProvider accessToken,
                            std::unique_ptr<PushTokenProvider> tokenProvider = {}, QObject *parent = nullptr);
    ~PushNotificationService() override;

    // Obtains the device token when a configuration exists; later calls await the same run.
    QCoro::Task<void> initialize();
    // POST "push/devices" when a device token and an access token are present; never fails.
    QCoro::Task<void> syncAuthenticatedDevice();
    // POST "push/devices/unregister" when both tokens are present; failures are swallowed.
    QCoro::Task<void> unregisterAuthenticatedDevice();
    void dispose() {}

signals:
    void initialized();

private:
    struct Tokens {
        QString device;
        QString access;
    };

    QCoro::Task<void> ensureInitialized();
    // The device token and the access token, when both are present.
    QCoro::Task<std::optional<Tokens>> bothTokens();

    ApiClient &client_;
    AccessTokenProvider accessToken_;
    std::unique_ptr<PushTokenProvider> tokenProvider_;
    bool initializationStarted_ = false;
    bool initializationDone_ = false;
};

// Entry point for push messages received in the background: initialises the messaging platform
// when a configuration exists and it is not initialised yet; otherwise nothing.
void velnoraFirebaseMessagingBackgroundHandler(const QVariantMap &message);

} // namespace velnora
