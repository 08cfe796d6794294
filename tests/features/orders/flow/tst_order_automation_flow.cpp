// The order automation of the signed-in panel end to end: the in-process stand-in, a real SQLite
// file, the test cupsd with its PDF printer and the fake notification daemon on the tests'
// session bus.

#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/network/api_connection_controller.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/dashboard_pages.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/orders/data/order_automation_settings_store.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/orders/presentation/order_settings_dialog.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "src/desktop/windows_desktop.h"
#include "standin_controls.h"
#include "standin_orders.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "fake_notification_daemon.h"
#include "hold_points.h"
#include "recording_cups.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

constexpr int business = 7;
constexpr std::chrono::minutes printLimitOfTheseTests{3};

// The PDF files the virtual printer wrote for an order code.
int receiptsFor(const QString &code)
{
    const QDir folder(qEnvironmentVariable("VELNORA_TEST_PDF_OUT"));
    int count = 0;
    for (const QString &name : folder.entryList({u"*.pdf"_s}, QDir::Files))
        count += name.contains(code, Qt::CaseInsensitive) ? 1 : 0;
    return count;
}

QString snackText(QWidget &dashboard)
{
    SnackBar *shown = SnackBar::shown(&dashboard);
    return shown ? shown->message() : QString();
}

OrderAutomationSettings storedSettings()
{
    return QCoro::waitFor(OrderAutomationSettingsStore().load());
}

} // namespace

class TestOrderAutomationFlow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<standin::StandinServer> server_;
    std::unique_ptr<LocalDatabase> database_;
    std::unique_ptr<FakeNotificationDaemon> daemon_;
    std::unique_ptr<RecordingCups> printing_; // the test cupsd; outlives the app
    std::unique_ptr<VelnoraApp> app_;
    QNetworkAccessManager network_;

    DashboardPage *dashboard() const { return qobject_cast<DashboardPage *>(app_->currentPage()); }
    OrderAutomationController *automation() const { return dashboard()->state().orderAutomationController(); }
    standin::StandinOrders &store() { return standin::standinOrders(*server_); }
    OrderSettingsFloatingButton *settingsButton() const { return dashboard()->orderSettingsButton(); }
    bool settingsButtonShown() const { return settingsButton() && settingsButton()->isVisibleTo(dashboard()); }
    QList<standin::LoggedRequest> requests(const QString &path) const { return server_->requestsTo(path); }

    // A new waiting order through the stand-in's control path; its id.
    qint64 addOrder()
    {
        QNetworkRequest request(QUrl(server_->origin() + standin::StandinOrders::newOrderControlPath()));
        QNetworkReply *reply = network_.post(request, QByteArray());
        if (!reply->isFinished())
            QSignalSpy(reply, &QNetworkReply::finished).wait(5000);
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().value(u"data"_s).toObject().value(u"id"_s).toInteger();
    }
    QString codeOf(qint64 id) { return store().order(id).value(u"code"_s).toString(); }
    // A check begun after this call has ended with its reconcile, and nothing of the automation
    // runs: the automation has caught up with what the test changed before.
    bool automationCaughtUp()
    {
        const quint64 begun = automation()->checksBegun();
        return QTest::qWaitFor([&] { return automation()->isQuietAfter(begun); }, 30000);
    }
    // Whether a new-order toast came after the first `from` toasts.
    bool newOrderToastSince(qsizetype from) const
    {
        const QList<FakeNotificationDaemon::NotifyCall> calls = daemon_->notifyCalls();
        for (qsizetype i = from; i < calls.size(); ++i) {
            if (calls.at(i).summary == u"Yeni siparişiniz var!"_s)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VELNORA_TEST_PDF_OUT"))
            QSKIP("needs the test cupsd and session bus (scripts/with-test-services.sh)");
        env_ = std::make_unique<TestEnvironment>();
        ConnectionAvailability::instance().reset();
        WindowsDesktopNotifications::registerWith();
        daemon_ = std::make_unique<FakeNotificationDaemon>();
        QVERIFY(daemon_->start());
        server_ = std::make_unique<standin::StandinServer>();
        standin::registerSampleApi(*server_);
        QVERIFY(server_->start() != 0);
        database_ = std::make_unique<LocalDatabase>(env_->root() + u"/velnora_offline.db"_s);
        TokenStorage tokens;
        awaitResult(tokens.deleteToken());

        printing_ = std::make_unique<RecordingCups>();
        CompositionSettings settings = standinComposition(*database_, server_->baseUrl());
        settings.printService = printing_.get();
        // Far past the longest hold of a print here: only its release ends it.
        settings.printLimit = printLimitOfTheseTests;
        settings.connectionTiming.attemptTimeout = std::chrono::milliseconds(8000);
        settings.connectionTiming.retryPause = std::chrono::milliseconds(10);
        settings.connectionTiming.period = std::chrono::milliseconds(300);
        auto services = VELNORA_AWAIT(createApplication(settings));
        app_ = std::make_unique<VelnoraApp>(std::move(services));
        QVERIFY(signInToDashboard(*app_, standin::sampleAccounts().at(0)));
        QVERIFY(dashboard());
        QVERIFY(automation());
        QTRY_VERIFY_WITH_TIMEOUT(dashboard()->state().printerController()->effectiveOnlinePrinterUrl().has_value(), 15000);
    }

    void cleanupTestCase()
    {
        if (app_ && app_->screen() == VelnoraApp::Screen::signedIn) {
            awaitResult(app_->authController().logout());
            QTRY_COMPARE(app_->screen(), VelnoraApp::Screen::signIn);
        }
        app_.reset();
        printing_.reset();
        daemon_.reset();
        ConnectionAvailability::instance().reset();
    }

    // A fresh device takes the feed's latest id as its cursor and announces none of the orders
    // already there.
    void aFreshDeviceAnnouncesNothing()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!requests(u"orders/events"_s).isEmpty(), 15000);
        QCOMPARE(requests(u"orders/events"_s).first().query, u"after_id=0&bootstrap=true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(storedSettings().lastSeenOrderId(), store().latestIdOf(business), 15000);
        // The next polls go on from the cursor, still announcing nothing.
        QTRY_VERIFY_WITH_TIMEOUT(requests(u"orders/events"_s).size() >= 2, 15000);
        QCOMPARE(requests(u"orders/events"_s).at(1).query,
                 u"after_id=%1&bootstrap=false"_s.arg(store().latestIdOf(business)));
        QVERIFY(daemon_->notifyCalls().isEmpty());
        QCOMPARE(automation()->unseenOrderCount(), 0);
    }

    // The button stands on "Aktif Siparişler" only, over the live and the offline page alike.
    void theSettingsButtonStandsOnTheActiveOrders()
    {
        dashboard()->state().handleNavigation(T::tables);
        QTRY_VERIFY(!settingsButtonShown());
        dashboard()->state().handleNavigation(T::orders, T::activeOrders);
        QTRY_VERIFY(qobject_cast<ActiveOrdersPage *>(dashboard()->currentPage()));
        QVERIFY(settingsButtonShown());
        const QRect content = dashboard()->findChild<QWidget *>(u"dashboardContent"_s)->rect();
        const QRect button = settingsButton()->buttonRect().translated(settingsButton()->pos());
        QCOMPARE(button.size(), QSize(48, 48));
        QCOMPARE(content.width() - (button.x() + button.width()), 30);
        QCOMPARE(content.height() - (button.y() + button.height()), 30);
        dashboard()->state().handleNavigation(T::orders, T::pastOrders);
        QTRY_VERIFY(!settingsButtonShown());

        standin::standinHealth(*server_).setFailing(503);
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard()->state().isConnected(), 15000);
        dashboard()->state().navigateTo(T::orders, T::activeOrders);
        QTRY_VERIFY(qobject_cast<OfflineOrdersPage *>(dashboard()->currentPage()));
        QVERIFY(settingsButtonShown());
        standin::standinHealth(*server_).setReady();
        QTRY_VERIFY_WITH_TIMEOUT(dashboard()->state().isConnected(), 15000);
        QTRY_VERIFY(qobject_cast<ActiveOrdersPage *>(dashboard()->currentPage()));
        QVERIFY(settingsButtonShown());
    }

    // The button in place with the badges "7" and "99+", in both palettes at both widths.
    void badgeScreenshots()
    {
        dashboard()->state().handleNavigation(T::orders, T::activeOrders);
        QTRY_VERIFY(qobject_cast<ActiveOrdersPage *>(dashboard()->currentPage()));
        int count = 0;
        for (const int wanted : {7, 100}) {
            while (count < wanted) {
                store().addWaitingOrder(business);
                ++count;
            }
            QTRY_COMPARE_WITH_TIMEOUT(automation()->unseenOrderCount(), wanted, 20000);
            const QString badge = wanted > 99 ? u"99plus"_s : QString::number(wanted);
            QCOMPARE(settingsButton()->badgeText(), wanted > 99 ? u"99+"_s : QString::number(wanted));
            for (const bool dark : {false, true}) {
                if (dashboard()->isDarkMode() != dark)
                    QTest::mouseClick(dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s),
                                      Qt::LeftButton);
                QTRY_COMPARE(dashboard()->isDarkMode(), dark);
                for (const int width : {1300, 650}) {
                    QVERIFY(!saveScreenshot(*app_, width,
                                            u"order_automation_dashboard_%1_%2_badge_%3"_s.arg(width).arg(
                                                dark ? u"dark"_s : u"light"_s, badge))
                                 .isEmpty());
                    QVERIFY(settingsButtonShown());
                }
            }
        }
        app_->resize(1300, 820);
        if (dashboard()->isDarkMode())
            QTest::mouseClick(dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s), Qt::LeftButton);
        dashboard()->state().handleNavigation(T::orders, T::activeOrders);
        QCOMPARE(automation()->unseenOrderCount(), 0);
        QCOMPARE(settingsButton()->badgeText(), QString());
    }

    // The dialog, opened from the button, turns acceptance and printing on.
    void theDialogTurnsTheAutomationOn()
    {
        // The sample orders leave the active list: the automation works on the new ones only.
        for (const QJsonObject &order : store().ordersOf(business)) {
            QJsonObject done = order;
            done.insert(u"status"_s, 4);
            store().replaceOrder(done);
        }
        // No check that read the list before stays to act on it once the switches are on.
        QVERIFY(automationCaughtUp());
        dashboard()->state().handleNavigation(T::orders, T::activeOrders);
        QTRY_VERIFY(settingsButtonShown());
        QTest::mouseClick(settingsButton(), Qt::LeftButton, {}, settingsButton()->buttonRect().center());
        QTRY_VERIFY(ModalOverlay::topmost(dashboard()));
        auto *card = qobject_cast<OrderSettingsCard *>(ModalOverlay::topmost(dashboard())->card());
        QVERIFY(card);
        QTest::mouseClick(card->findChild<QAbstractButton *>(u"autoAcceptOrderSetting"_s), Qt::LeftButton);
        QTest::mouseClick(card->findChild<QAbstractButton *>(u"autoPrintOrderSetting"_s), Qt::LeftButton);
        QTest::mouseClick(card->findChild<QPushButton *>(u"saveOrderSettingsButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!ModalOverlay::topmost(dashboard()));
        // Shown by the dialog's caller once the overlay's answer reaches it, a loop turn later.
        QTRY_COMPARE(snackText(*dashboard()), u"Sipariş ayarları kaydedildi."_s);
        const OrderAutomationSettings stored = storedSettings();
        QVERIFY(stored.autoAcceptEnabled() && stored.autoPrintEnabled());
        QCOMPARE(stored.lastSeenOrderId(), store().latestIdOf(business));

        // The printer link closes the dialog and opens "Yazıcı Ayarları".
        QTest::mouseClick(settingsButton(), Qt::LeftButton, {}, settingsButton()->buttonRect().center());
        QTRY_VERIFY(ModalOverlay::topmost(dashboard()));
        card = qobject_cast<OrderSettingsCard *>(ModalOverlay::topmost(dashboard())->card());
        QTest::mouseClick(card->findChild<QPushButton *>(u"openPrinterSettingsButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!ModalOverlay::topmost(dashboard()));
        QCOMPARE(dashboard()->state().location().item, T::printerSettings);
        QCOMPARE(dashboard()->state().history().last().child, std::optional(T::activeOrders));
    }

    // A new order: toast and alarm, accepted as automatic, printed once, recorded as printed.
    void aNewOrderIsAnnouncedAcceptedAndPrintedOnce()
    {
        QVERIFY(automationCaughtUp());
        dashboard()->state().handleNavigation(T::tables);
        app_->showMinimized();
        const qsizetype toastsBefore = daemon_->notifyCalls().size();
        const qint64 id = addOrder();
        QVERIFY(id > 0);
        const QString code = codeOf(id);
        const int receiptsBefore = receiptsFor(code);

        QTRY_VERIFY_WITH_TIMEOUT(daemon_->notifyCalls().size() > toastsBefore, 15000);
        const FakeNotificationDaemon::NotifyCall toast = daemon_->notifyCalls().at(toastsBefore);
        QCOMPARE(toast.summary, u"Yeni siparişiniz var!"_s);
        QVERIFY(toast.body.contains(u"Trendyol Go"_s));
        // Its alarm rings (once, for 10 s, under automatic acceptance): the shell offers to silence it.
        QTRY_VERIFY(dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s)->isVisibleTo(dashboard()));
        QVERIFY(automation()->isRinging(id));
        dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s)->click();
        QVERIFY(!automation()->canSilenceAlarm());
        QVERIFY(!dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s)->isVisibleTo(dashboard()));
        QTRY_VERIFY_WITH_TIMEOUT(!requests(u"orders/%1/status"_s.arg(id)).isEmpty(), 15000);
        QCOMPARE(requests(u"orders/%1/status"_s.arg(id)).first().body, QByteArray(R"({"status":1,"auto_accept":true})"));
        QTRY_COMPARE_WITH_TIMEOUT(requests(u"orders/%1/printed"_s.arg(id)).size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(code), receiptsBefore + 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!storedSettings().locallyPrintedOrderIds().contains(id), 15000);
        QCOMPARE(automation()->unseenOrderCount(), 1);
        // Later polls neither print nor record it again.
        const int polls = int(requests(u"orders/events"_s).size());
        QTRY_VERIFY_WITH_TIMEOUT(requests(u"orders/events"_s).size() >= polls + 2, 20000);
        QCOMPARE(receiptsFor(code), receiptsBefore + 1);
        QCOMPARE(requests(u"orders/%1/printed"_s.arg(id)).size(), 1);
        QCOMPARE(requests(u"orders/%1/status"_s.arg(id)).size(), 1);

        // A click on the toast brings the window back on "Aktif Siparişler", the badge cleared.
        daemon_->invokeAction(toast.id, u"default"_s);
        QTRY_VERIFY(!app_->isMinimized());
        QTRY_COMPARE(dashboard()->state().location().child, std::optional(T::activeOrders));
        QCOMPARE(dashboard()->state().location().item, T::orders);
        QCOMPARE(automation()->unseenOrderCount(), 0);
        QVERIFY(settingsButtonShown());
        QCOMPARE(settingsButton()->badgeText(), QString());
    }

    // The printed call failing twice: still one paper, the call repeated until recorded.
    void aFailingPrintedCallIsRepeatedWithoutASecondPrint()
    {
        QVERIFY(automationCaughtUp());
        // Added in place, so its failures are planned before any check can see it.
        const qint64 id = store().addWaitingOrder(business);
        store().failPrintedNext(id, 2);
        const QString code = codeOf(id);
        const int receiptsBefore = receiptsFor(code);
        QTRY_COMPARE_WITH_TIMEOUT(requests(u"orders/%1/printed"_s.arg(id)).size(), 1, 60000);
        QVERIFY(storedSettings().locallyPrintedOrderIds().contains(id));
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(code), receiptsBefore + 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(requests(u"orders/%1/printed"_s.arg(id)).size(), 2, 60000);
        QVERIFY(storedSettings().locallyPrintedOrderIds().contains(id));
        QTRY_COMPARE_WITH_TIMEOUT(requests(u"orders/%1/printed"_s.arg(id)).size(), 3, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!storedSettings().locallyPrintedOrderIds().contains(id), 15000);
        QCOMPARE(receiptsFor(code), receiptsBefore + 1);
        QCOMPARE(store().order(id).value(u"is_printed"_s).toBool(), true);
    }

    // Catching up on two orders, the staff print the second by hand while the run is between
    // its prints: one paper per order.
    void aPrintByHandDuringAnAutomaticRunLeavesOnePaperPerOrder()
    {
        QVERIFY(automationCaughtUp());
        const qint64 first = addOrder();
        const qint64 second = addOrder();
        const QString firstCode = codeOf(first);
        const QString secondCode = codeOf(second);
        const int firstBefore = receiptsFor(firstCode);
        const int secondBefore = receiptsFor(secondCode);
        QTRY_VERIFY_WITH_TIMEOUT(!requests(u"orders/%1/printed"_s.arg(first)).isEmpty(), 60000);
        ActiveOrdersController *active = dashboard()->state().activeOrdersController();
        const OrderPreview order = OrderPreview::fromJson(store().order(second));
        VELNORA_AWAIT(active->printByHand(*dashboard()->state().printerController(), order));
        QTRY_VERIFY_WITH_TIMEOUT(!requests(u"orders/%1/printed"_s.arg(second)).isEmpty(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(firstCode), firstBefore + 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(secondCode), secondBefore + 1, 60000);
        // Later polls print neither again.
        const int polls = int(requests(u"orders/events"_s).size());
        QTRY_VERIFY_WITH_TIMEOUT(requests(u"orders/events"_s).size() >= polls + 2, 20000);
        QCOMPARE(receiptsFor(firstCode), firstBefore + 1);
        QCOMPARE(receiptsFor(secondCode), secondBefore + 1);
    }

    // A print that hangs at the printer holds back neither the next order's toast nor the polls:
    // the first check that reads the order announces it.
    void aHeldPrintHoldsBackNoAnnouncement()
    {
        QVERIFY(automationCaughtUp());
        HoldPoints holds;
        printing_->holds = &holds;
        holds.arm(0);
        const qint64 first = store().addWaitingOrder(business);
        const QString firstCode = codeOf(first);
        const int firstBefore = receiptsFor(firstCode);
        QTRY_VERIFY_WITH_TIMEOUT(holds.isHolding(), 30000);
        QVERIFY(holds.heldAt->contains(firstCode));
        // A check begun now reads the first order accepted: no toast of it can come after it.
        const quint64 begun = automation()->checksBegun();
        QTRY_VERIFY_WITH_TIMEOUT(automation()->checksBegun() > begun && !automation()->isChecking(), 20000);

        const qsizetype toastsBefore = daemon_->notifyCalls().size();
        const qint64 second = store().addWaitingOrder(business);
        const QString secondCode = codeOf(second);
        const int secondBefore = receiptsFor(secondCode);
        const int pollsBefore = int(requests(u"orders/events"_s).size());
        // The feed reads logged when its toast arrives: only the first read after the order came
        // may have been needed.
        std::optional<int> pollsAtToast;
        const QMetaObject::Connection watch =
            connect(daemon_.get(), &FakeNotificationDaemon::notified, this, [&] {
                if (!pollsAtToast && newOrderToastSince(toastsBefore))
                    pollsAtToast = int(requests(u"orders/events"_s).size());
            });
        QTRY_VERIFY_WITH_TIMEOUT(pollsAtToast.has_value(), 20000);
        disconnect(watch);
        QCOMPARE(*pollsAtToast, pollsBefore + 1);
        QVERIFY(holds.isHolding());
        QVERIFY(requests(u"orders/%1/status"_s.arg(second)).isEmpty()); // announced before it is accepted

        holds.release();
        printing_->holds = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!requests(u"orders/%1/printed"_s.arg(second)).isEmpty(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(firstCode), firstBefore + 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(secondCode), secondBefore + 1, 60000);
        QCOMPARE(requests(u"orders/%1/printed"_s.arg(first)).size(), 1);
        QCOMPARE(requests(u"orders/%1/status"_s.arg(second)).size(), 1);
    }
};

VELNORA_TEST_MAIN(TestOrderAutomationFlow)
#include "tst_order_automation_flow.moc"
