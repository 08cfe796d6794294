#include "auth_flow_fixture.h"

#include "core/notifications/push_notification_service.h"
#include "build_config.h"
#include "test_main.h"

#include <QJsonDocument>

using namespace velnora;
using namespace velnora::test;

namespace {

// A provider as a build with a push configuration would have.
class FixedTokenProvider : public PushTokenProvider {
public:
    QCoro::Task<void> initialize() override { co_return; }
    // The token is there from the start, without initialize(), so the second test can leave that
    // call out.
    std::optional<QString> deviceToken() const override { return QStringLiteral("cihaz-token-1"); }
};

// Sign-in and user requests land in the same log; the path prefix separates the push requests from
// them.
QList<standin::LoggedRequest> pushRequests(const standin::StandinServer &server)
{
    QList<standin::LoggedRequest> found;
    for (const auto &request : server.requests()) {
        if (request.path.startsWith(u"push/"))
            found << request;
    }
    return found;
}

} // namespace

class TestPushNotificationService : public QObject {
    Q_OBJECT
private slots:
    void thisBuildNeverSendsAPushRequest()
    {
        AuthFlow flow;
        // No provider is passed, so the service uses its default, which in a build without a push
        // configuration has no token to offer.
        PushNotificationService push(*flow.client, flow.repository->accessTokenProvider());
        VELNORA_AWAIT(push.initialize());
        QVERIFY(!VelnoraFirebaseConfig::current());
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        VELNORA_AWAIT(push.syncAuthenticatedDevice());
        // A refreshed user is another moment at which the app could sync, so the sync is tried
        // again after it.
        VELNORA_AWAIT(flow.repository->refreshCurrentUser());
        VELNORA_AWAIT(push.syncAuthenticatedDevice());
        VELNORA_AWAIT(push.unregisterAuthenticatedDevice());
        VELNORA_AWAIT(flow.repository->logout());
        QVERIFY(pushRequests(flow.server).isEmpty());
    }

    void withADeviceTokenRegistersAndUnregisters()
    {
        AuthFlow flow;
        PushNotificationService push(*flow.client, flow.repository->accessTokenProvider(),
                                     std::make_unique<FixedTokenProvider>());
        // Not signed in: no access token, nothing is sent.
        VELNORA_AWAIT(push.syncAuthenticatedDevice());
        VELNORA_AWAIT(push.unregisterAuthenticatedDevice());
        QVERIFY(pushRequests(flow.server).isEmpty());

        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        VELNORA_AWAIT(push.syncAuthenticatedDevice()); // the stand-in answers 404: swallowed
        VELNORA_AWAIT(push.unregisterAuthenticatedDevice());
        // Two requests in all: the calls made before sign-in added none, and the failed
        // registration did not keep the unregister from being sent.
        const auto sent = pushRequests(flow.server);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).path, QStringLiteral("push/devices"));
        // The keys in their fixed order, as sent.
        QCOMPARE(sent.at(0).body, QByteArray("{\"token\":\"cihaz-token-1\",\"platform\":\"android\",\"app_version\":\"")
                                      + VELNORA_BUILD_VERSION + "\",\"app_build\":\"" + VELNORA_BUILD_NUMBER + "\"}");
        QCOMPARE(sent.at(1).path, QStringLiteral("push/devices/unregister"));
        // Compared as parsed JSON, which also shows that the token is the one key in the body.
        QCOMPARE(QJsonDocument::fromJson(sent.at(1).body).object(),
                 (QJsonObject{{QStringLiteral("token"), QStringLiteral("cihaz-token-1")}}));
    }
};

VELNORA_TEST_GUILESS_MAIN(TestPushNotificationService)
#include "tst_push_notification_service.moc"
