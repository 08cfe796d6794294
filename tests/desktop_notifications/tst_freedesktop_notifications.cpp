/*
 * Checks desktop notifications end to end: the order service is asked for a toast, and a fake
 * server on the session bus records the call that arrives. Signals travel the other way, from the
 * fake server through the backend to the activation callback, which notes whether the window was
 * minimized at that moment. The fixture rebuilds service, backend and window around each test,
 * while each test starts its own server, because when that server appears or vanishes is part of
 * what is tested. Since bus signals arrive asynchronously, their effects are polled for before
 * anything is asserted.
 */
#include "features/orders/services/windows_order_notification_service.h"

#include "core/platform/mci_command_layer.h"
#include "src/linux/freedesktop_notifications.h"
#include "windows_notification_method_channel.h"

#include "await_result.h"
#include "fake_notification_daemon.h"
#include "manual_clock.h"
#include "test_environment.h"
#include "test_main.h"

#include <QWidget>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// Answers each command string with 0, the MCI code for success, so the service can run without a
// sound device.
class SilentMci : public MciCommandInterface {
public:
    int sendString(const QString &) override { return 0; }
};

// Fills just the three fields these tests depend on; the rest of the preview keeps its defaults.
// The strings are taken by value so they can be moved in.
OrderPreview order(qint64 id, QString platform, QString customer)
{
    OrderPreview preview;
    preview.id = id;
    preview.platform = std::move(platform);
    preview.customer = std::move(customer);
    return preview;
}

} // namespace

// Runs on a session bus of its own (dbus-run-session), where it may own the server's name.
class TestFreedesktopNotifications : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so no live
    // notification or server state leaks from one case to the next.
    void init()
    {
        environment_ = std::make_unique<TestEnvironment>();
        WindowsNotificationPlatform::setInstance(std::make_unique<MethodChannelWindowsNotification>());
        backend_ = std::make_unique<FreedesktopNotifications>();
        backend_->install();
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        // The lambda reads window_ when it is called, so it follows the pointer held by the
        // fixture and not a fixed widget.
        backend_->setWindowProvider([this] { return window_.get(); });
        service_ = std::make_unique<WindowsOrderNotificationService>(clock_, mci_);
        activations_ = 0;
        // Starts as true so that a check for false passes only if the callback really ran and saw
        // a restored window.
        minimizedAtActivation_ = true;
    }
    // Tears down in dependency order: the service goes before the backend it reaches, and the
    // backend before the window its provider hands out.
    void cleanup()
    {
        service_.reset();
        backend_.reset();
        window_.reset();
        environment_.reset();
    }

    void sendsTheNewOrderToast()
    {
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        VELNORA_AWAIT(service_->showOrder(order(42, "Trendyol Go", "Elif Şahin")));
        QCOMPARE(daemon.notifyCalls().size(), 1);
        const auto &call = daemon.notifyCalls()[0];
        QCOMPARE(call.appName, "VELNORA");
        // In the notification protocol, 0 asks for a new notification instead of replacing an
        // existing one.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, "");
        QCOMPARE(call.summary, "Yeni siparişiniz var!");
        QCOMPARE(call.body, "Trendyol Go · Elif Şahin");
        // Actions are a flat list of key and label pairs; "default" is the key a server sends back
        // when the notification itself is clicked.
        QCOMPARE(call.actions, (QStringList{"default", "Aç"}));
        QCOMPARE(call.hints, (QVariantMap{{"desktop-entry", "Tresmont.VELNORA.Desktop"}, {"suppress-sound", true}}));
        QCOMPARE(call.expireTimeout, 25000);
    }

    // Orders 7, 8, 7 make three calls but two live notifications: the third call carries the id
    // the first one got, while order 8 starts its own with 0. Closing the first leaves only order
    // 8, so showing 7 again must start from 0.
    void theSameTagReplaces()
    {
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        VELNORA_AWAIT(service_->showOrder(order(8, "Getir", "Ayşe")));
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        const auto &calls = daemon.notifyCalls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[1].replacesId, 0u);
        QCOMPARE(calls[2].replacesId, calls[0].id);
        QCOMPARE(backend_->liveNotifications(), 2);
        // A closed notification is not replaced any more.
        daemon.close(calls[0].id, 1);
        QTRY_COMPARE(backend_->liveNotifications(), 1);
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        QCOMPARE(daemon.notifyCalls().last().replacesId, 0u);
    }

    // The same text is sent in both rows; only the "body-markup" capability differs. With it, & <
    // and > must arrive as entities, or the server would read <Döner> as a tag. Without it,
    // entities would be shown literally.
    void escapesTheBodyForMarkupServers_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain server") << QStringList{"body", "actions"} << "Kebap & <Döner> · #A1";
        QTest::newRow("markup server") << QStringList{"body", "body-markup", "actions"}
                                       << "Kebap &amp; &lt;Döner&gt; · #A1";
    }
    void escapesTheBodyForMarkupServers()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        FakeNotificationDaemon daemon(capabilities);
        QVERIFY(daemon.start());
        VELNORA_AWAIT(service_->showMessage("Yeni iade veya iptal kaydı", "Kebap & <Döner> · #A1", 3000001));
        QCOMPARE(daemon.notifyCalls().size(), 1);
        QCOMPARE(daemon.notifyCalls()[0].summary, "Yeni iade veya iptal kaydı");
        QCOMPARE(daemon.notifyCalls()[0].body, body);
    }

    // Order matters here, not just the end state: the callback must already find the window
    // restored, so the state recorded inside it is checked apart from the state afterwards.
    void theDefaultActionRestoresTheWindowFirst()
    {
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        window_->showMinimized();
        QVERIFY(window_->isMinimized());
        VELNORA_AWAIT(service_->initialize([this] { recordActivation(); }));
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        daemon.invokeAction(daemon.notifyCalls()[0].id, "default");
        QTRY_COMPARE(activations_, 1);
        QVERIFY(!minimizedAtActivation_);
        QVERIFY(!window_->isMinimized());
    }

    // The rows cover the four reason codes of the protocol's NotificationClosed signal; each must
    // drop the live entry without activating.
    void dismissalsDoNothing_data()
    {
        QTest::addColumn<uint>("reason");
        QTest::newRow("expired") << 1u;
        QTest::newRow("dismissed by the user") << 2u;
        QTest::newRow("closed by a call") << 3u;
        QTest::newRow("undefined") << 4u;
    }
    void dismissalsDoNothing()
    {
        QFETCH(uint, reason);
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        window_->showMinimized();
        VELNORA_AWAIT(service_->initialize([this] { recordActivation(); }));
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        daemon.close(daemon.notifyCalls()[0].id, reason);
        QTRY_COMPARE(backend_->liveNotifications(), 0);
        // Gives an activation that was wrongly queued the chance to run, so the zero below means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(activations_, 0);
        QVERIFY(window_->isMinimized());
    }

    void ignoresSignalsOfOtherClientsAndUnknownIds()
    {
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        window_->showMinimized();
        VELNORA_AWAIT(service_->initialize([this] { recordActivation(); }));
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        const uint id = daemon.notifyCalls()[0].id;

        // Uses the real id and the real action key, so nothing but the sender distinguishes it
        // from a genuine click.
        sendForgedNotificationSignal("ActionInvoked", {id, QStringLiteral("default")});
        daemon.invokeAction(id + 100, "default"); // a notification of another application
        daemon.invokeAction(id, "other");         // an action this panel never offered
        // A closing from the server comes after all of those; once it is seen, they were too.
        daemon.close(id, 2);
        QTRY_COMPARE(backend_->liveNotifications(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(activations_, 0);
        QVERIFY(window_->isMinimized());
    }

    // Initialization must succeed with no server on the bus, and the click must still arrive from
    // one that takes the name later.
    void aServerStartedAfterInitStillReachesTheCallback()
    {
        VELNORA_AWAIT(service_->initialize([this] { recordActivation(); }));
        QVERIFY(service_->isInitialized());
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        daemon.invokeAction(daemon.notifyCalls()[0].id, "default");
        QTRY_COMPARE(activations_, 1);
    }

    void withoutAServerTheToastFails()
    {
        VELNORA_AWAIT(service_->initialize());
        // The result is kept here instead of merely awaited, because the test needs to inspect the
        // error it carries.
        const auto result = awaitResult(service_->showOrder(order(7, "Getir", "Ali")));
        QVERIFY(result.errorAs<MethodChannelError>());
        // A server that comes later is asked again.
        FakeNotificationDaemon daemon;
        QVERIFY(daemon.start());
        VELNORA_AWAIT(service_->showOrder(order(7, "Getir", "Ali")));
        QCOMPARE(daemon.notifyCalls().size(), 1);
    }

    // The inner block ends the first server before the second starts. Both messages use tag 1, so
    // a replacesId of 0 at the end shows that ids given out by the old server are forgotten along
    // with its capabilities. Sending before the owner change is noticed could still use the old
    // server's answers.
    void aNewServerIsAskedForItsCapabilities()
    {
        {
            FakeNotificationDaemon plain(QStringList{"body"});
            QVERIFY(plain.start());
            VELNORA_AWAIT(service_->showMessage("T", "a & b", 1));
            QCOMPARE(plain.notifyCalls()[0].body, "a & b");
        }
        FakeNotificationDaemon markup(QStringList{"body", "body-markup"});
        QVERIFY(markup.start());
        QTRY_COMPARE(backend_->liveNotifications(), 0); // the owner change was seen
        VELNORA_AWAIT(service_->showMessage("T", "a & b", 1));
        QCOMPARE(markup.notifyCalls()[0].body, "a &amp; b");
        QCOMPARE(markup.notifyCalls()[0].replacesId, 0u);
    }

private:
    // Samples the window state during the callback, since a later look could not tell whether
    // restoring came before or after it.
    void recordActivation()
    {
        ++activations_;
        minimizedAtActivation_ = window_->isMinimized();
    }

    std::unique_ptr<TestEnvironment> environment_;
    std::unique_ptr<FreedesktopNotifications> backend_;
    std::unique_ptr<QWidget> window_;
    // The clock and the silent player live as long as the fixture and are shared by its tests,
    // unlike the members rebuilt in init().
    ManualClock clock_;
    SilentMci mci_;
    std::unique_ptr<WindowsOrderNotificationService> service_;
    int activations_ = 0;
    bool minimizedAtActivation_ = true;
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
VELNORA_TEST_MAIN(TestFreedesktopNotifications)
#include "tst_freedesktop_notifications.moc"
