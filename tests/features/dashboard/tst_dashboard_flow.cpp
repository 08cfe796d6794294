#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/network/api_connection_controller.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/widgets/bottom_navigation_bar.h"
#include "core/widgets/drawer.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/dashboard/presentation/api_connection_status_view.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/orders/data/order_automation_settings_store.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/printing/presentation/printer_settings_page.h"
#include "features/printing/services/cups_print_service.h"
#include "standin_orders.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "print_schedulers.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QScopeGuard>
#include <QThreadPool>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// The offline queue: what the test puts in it is replayed at the next synchronisation.
class QueuedTickets : public OfflineFirstTicketsRepository {
public:
    int queued = 0;
    int replays = 0;
    QCoro::Task<int> syncPending() override
    {
        ++replays;
        co_return std::exchange(queued, 0);
    }
    QCoro::Task<void> prepareOfflineData(QList<qint64>) override { co_return; }
};

} // namespace

// The panel from sign-in to sign-out over the in-process stand-in server; the internet probe
// always answers yes, so a stopped server reads as server-unreachable.
class TestDashboardFlow : public QObject {
    Q_OBJECT

private slots:
    void signInResizeLoseTheServerAndSignOut()
    {
        TestEnvironment env;
        ConnectionAvailability::instance().reset();
        standin::StandinServer server;
        standin::registerSampleApi(server);
        const quint16 port = server.start();
        QVERIFY(port != 0);
        LocalDatabase database(env.root() + u"/velnora_offline.db"_s);
        {
            TokenStorage tokens;
            awaitResult(tokens.deleteToken()); // no remembered session from an earlier run
        }

        CompositionSettings settings = standinComposition(database, server.baseUrl());
        settings.connectionTiming.attemptTimeout = std::chrono::milliseconds(1000);
        settings.connectionTiming.retryPause = std::chrono::milliseconds(10);
        settings.connectionTiming.period = std::chrono::milliseconds(300);
        QueuedTickets tickets;
        settings.ticketsRepository = &tickets;
        auto services = VELNORA_AWAIT(createApplication(settings));
        ApiConnectionController &monitor = *services->connectionMonitor;
        VelnoraApp app(std::move(services));
        app.resize(1300, 820);
        app.show();
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signIn);

        // Sign in: the dashboard stands on "Masalar" and starts the periodic probe.
        const standin::StandinAccount &ayse = standin::sampleAccounts().at(0);
        VELNORA_AWAIT(app.authController().login(ayse.email, ayse.password, false));
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signedIn);
        auto *dashboard = qobject_cast<DashboardPage *>(app.currentPage());
        QVERIFY(dashboard);
        QCOMPARE(dashboard->header()->inputs().title, u"Masalar"_s);
        QVERIFY(dashboard->state().location().isRoot());
        QTRY_VERIFY(monitor.isStarted());
        QTRY_COMPARE(monitor.status(), ApiConnectionStatus::connected);
        QCOMPARE(dashboard->connectionBadge()->serverLabel().text, u"Sunucu bağlantısı başarılı"_s);

        // Widths: side bar in the row, then in the drawer, then with the bottom bar; the page stays.
        struct Width {
            int width;
            bool sidebarInRow;
            bool bottomBar;
        };
        const QList<Width> widths = {{1300, true, false}, {1000, false, false}, {650, false, true}};
        dashboard->state().handleNavigation(T::printerSettings);
        QTRY_VERIFY(qobject_cast<PrinterSettingsPage *>(dashboard->currentPage()));
        QPointer<QWidget> printerPage = dashboard->currentPage();
        for (const Width &w : widths) {
            app.resize(w.width, 820);
            QTRY_COMPARE(dashboard->width(), w.width);
            QCOMPARE(dashboard->sidebar() != nullptr, w.sidebarInRow);
            QCOMPARE(dashboard->drawerSidebar() != nullptr, !w.sidebarInRow);
            QCOMPARE(dashboard->bottomBar()->isVisible(), w.bottomBar);
            QCOMPARE(dashboard->header()->inputs().showMenuButton, !w.sidebarInRow);
            QCOMPARE(dashboard->header()->inputs().title, u"Yazıcı Ayarları"_s);
            QCOMPARE(dashboard->currentPage(), printerPage.data());
        }
        app.resize(1300, 820);
        QTRY_VERIFY(dashboard->sidebar());
        QVERIFY(!dashboard->drawer());

        // Screenshots on "Masalar" at the three widths.
        dashboard->state().handleNavigation(T::tables);
        QTRY_COMPARE(dashboard->header()->inputs().title, u"Masalar"_s);
        for (const Width &w : widths)
            QVERIFY(!saveScreenshot(app, w.width, u"dashboard_%1"_s.arg(w.width)).isEmpty());
        app.resize(1300, 820);

        // The server stops: the badge turns to server-unreachable and the live pages are refused.
        server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(monitor.status(), ApiConnectionStatus::apiUnavailable, 10000);
        QCOMPARE(dashboard->connectionBadge()->internetLabel().text, u"İnternet bağlantınız var"_s);
        QCOMPARE(dashboard->connectionBadge()->serverLabel().text, u"Sunucu bağlantısı başarısız"_s);
        dashboard->state().handleNavigation(T::orders, T::activeOrders);
        QVERIFY(SnackBar::shown(dashboard));
        QCOMPARE(SnackBar::shown(dashboard)->message(), DashboardState::offlineRefusalText);
        QCOMPARE(dashboard->header()->inputs().title, u"Masalar"_s);

        // Two changes made meanwhile; the server comes back: they are replayed and reported.
        tickets.queued = 2;
        const int replaysBefore = tickets.replays;
        QCOMPARE(server.start(port), port);
        QTRY_COMPARE_WITH_TIMEOUT(monitor.status(), ApiConnectionStatus::connected, 10000);
        QTRY_VERIFY(SnackBar::shown(dashboard) &&
                    SnackBar::shown(dashboard)->message() == u"2 çevrimdışı işlem sunucuyla eşitlendi."_s);
        QCOMPARE(tickets.replays, replaysBefore + 1);
        QCOMPARE(tickets.queued, 0);
        QCOMPARE(dashboard->connectionBadge()->serverLabel().text, u"Sunucu bağlantısı başarılı"_s);
        QVERIFY(!saveScreenshot(app, 1300, u"dashboard_synchronised"_s).isEmpty());

        // Sign out: back to the sign-in page, and the periodic probe stops with the dashboard.
        VELNORA_AWAIT(app.authController().logout());
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signIn);
        QTRY_VERIFY(!monitor.isStarted());
        ConnectionAvailability::instance().reset();
    }

    // A print scheduler that takes the connection and never answers holds back no order, also with
    // one worker in the global pool (a one-core machine): the feed is read while the printer list
    // still waits, a new order is announced, the list fails at its limit, and once the scheduler
    // answers the printer page's refresh lists the printers.
    void ordersAreHeardWhileThePrinterListHangs_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("first sign-in") << false;
        QTest::newRow("remembered session") << true;
    }
    void ordersAreHeardWhileThePrinterListHangs()
    {
        QFETCH(bool, remembered);
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            QSKIP("needs the test cupsd (scripts/with-test-services.sh)");
        constexpr int business = 7;
        std::optional<StalledScheduler> scheduler;
        std::optional<CupsPrintService> printing;
        QThreadPool &pool = *QThreadPool::globalInstance();
        const auto restorePool = qScopeGuard([&pool, workers = pool.maxThreadCount()] { pool.setMaxThreadCount(workers); });
        pool.setMaxThreadCount(1);
        StandinPanelFixture panel;
        panel.startServer();
        const QString path = QDir(panel.env->root()).filePath(u"stalled.sock"_s);
        scheduler.emplace(path, std::nullopt);
        printing.emplace(path);
        panel.printService = &*printing;
        standin::StandinOrders &orders = standin::standinOrders(*panel.server);
        const qint64 cursor = orders.latestIdOf(business);
        QVERIFY(cursor > 0);
        if (remembered) {
            VELNORA_AWAIT(OrderAutomationSettingsStore().save(
                OrderAutomationSettings().copyWith({.lastSeenOrderId = cursor})));
        }
        panel.signIn();
        DashboardPage *dashboard = panel.dashboard();
        QVERIFY(dashboard);
        PrinterController *printer = dashboard->state().printerController();
        OrderAutomationController *automation = dashboard->state().orderAutomationController();

        // Read while the list still waits: the poll does not wait for the printer.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.server->requestsTo(u"orders/events"_s).isEmpty(),
                                 int(printerListLimit.count()));
        QCOMPARE(panel.server->requestsTo(u"orders/events"_s).first().query,
                 remembered ? u"after_id=%1&bootstrap=false"_s.arg(cursor) : u"after_id=0&bootstrap=true"_s);
        QVERIFY(printer->loading());
        QTRY_VERIFY(scheduler->requestWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(automation->settings().lastSeenOrderId(), cursor, int(printerListLimit.count()));

        const qint64 id = orders.addWaitingOrder(business);
        // Announced by the next check (a reconcile that reads it first may start its alarm sooner).
        QTRY_COMPARE_WITH_TIMEOUT(automation->unseenOrderCount(), 1, int(3 * OrderAutomationController::pollInterval.count()));
        // The count rises as the order is seen; its alarm starts once its toast has been shown.
        QTRY_VERIFY(automation->isRinging(id));

        QTRY_VERIFY_WITH_TIMEOUT(!printer->loading(), int(printerListLimit.count()) + 10000);
        QCOMPARE(printer->lastError(),
                 std::optional(u"Bilgisayara bağlı yazıcılar alınamadı: Yazıcı zamanında yanıt vermedi."_s));
        QVERIFY(printer->printers().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(scheduler->openClients(), 0, 10000); // nothing left waiting on it

        // The scheduler answers again: opening the printer page lists the printers.
        scheduler.reset();
        scheduler.emplace(path, qEnvironmentVariable("CUPS_SERVER"));
        dashboard->state().handleNavigation(T::printerSettings);
        QTRY_VERIFY_WITH_TIMEOUT(!printer->printers().isEmpty() && !printer->refreshing(), 30000);
        QVERIFY(!printer->lastError());
        QCOMPARE(printer->effectiveOnlinePrinterUrl(),
                 std::optional(qEnvironmentVariable("VELNORA_TEST_PRINTER", u"VelnoraPDF"_s)));
        panel.reset();
    }
};

VELNORA_TEST_MAIN(TestDashboardFlow)
#include "tst_dashboard_flow.moc"
