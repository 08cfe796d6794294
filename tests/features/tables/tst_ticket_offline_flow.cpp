// The whole panel on a real database file while the stand-in server is away: tables prefetched
// online, the panel restarted on the same file with the server stopped (its state kept), the
// tickets changed from the cache, then the server back and the dashboard's own synchronisation.

#include "data/standin_tickets_rig.h"
#include "standin_panel.h"

#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/network/api_connection_controller.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/api_connection_status_view.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/tables/domain/table_preview.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/tables_controller.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 15000;

// The panel over one database file and a stand-in server that outlives its restarts.
struct OfflinePanel {
    const standin::StandinAccount &ayse = standin::sampleAccounts().at(0);
    TestEnvironment env;
    standin::StandinServer server;
    quint16 port = 0;
    QString baseUrl;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<VelnoraApp> app;
    ApiConnectionController *monitor = nullptr;
    DashboardPage *dashboard = nullptr;

    OfflinePanel()
    {
        ConnectionAvailability::instance().reset();
        standin::registerSampleApi(server);
        port = server.start();
        QVERIFY(port != 0);
        baseUrl = server.baseUrl();
        {
            TokenStorage tokens;
            awaitResult(tokens.deleteToken()); // no session of an earlier run
        }
    }
    ~OfflinePanel()
    {
        if (app && dashboard) {
            (void)QTest::qWaitFor([this] { return dashboardLoadsEnded(*dashboard); }, 5000);
            awaitResult(app->authController().logout());
            (void)QTest::qWaitFor([this] { return app->screen() == VelnoraApp::Screen::signIn; }, 5000);
        }
        app.reset();
        database.reset();
        ConnectionAvailability::instance().reset();
    }

    QString file() const { return env.root() + u"/velnora_offline.db"_s; }
    standin::StandinTables &floor() { return standin::StandinTables::of(server); }

    // Builds the services and the panel on the file and signs in from the sign-in page (against
    // the device's own verifier while the server is stopped).
    void start()
    {
        database = std::make_unique<LocalDatabase>(file());
        CompositionSettings settings = standinComposition(*database, baseUrl);
        settings.connectionTiming.attemptTimeout = std::chrono::milliseconds(1000);
        settings.connectionTiming.retryPause = std::chrono::milliseconds(10);
        settings.connectionTiming.period = std::chrono::milliseconds(200);
        auto services = VELNORA_AWAIT(createApplication(settings));
        monitor = services->connectionMonitor.get();
        app = std::make_unique<VelnoraApp>(std::move(services));
        dashboard = signInToDashboard(*app, ayse);
        QVERIFY(dashboard);
        QTRY_VERIFY_WITH_TIMEOUT(tablesPage(), waitMs);
    }
    // The process ends (signed in, nothing signed out) and starts again on the same file.
    void restart()
    {
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard));
        dashboard = nullptr;
        monitor = nullptr;
        app.reset();
        database.reset();
        start();
    }

    TableManagementPage *tablesPage() const { return qobject_cast<TableManagementPage *>(dashboard->currentPage()); }
    TicketPage *ticket() const { return qobject_cast<TicketPage *>(dashboard->currentPage()); }
    bool ticketReady() const
    {
        TicketPage *page = ticket();
        return page && page->controller() && page->controller()->status() == TicketLoadStatus::loaded
               && !page->controller()->isBusy();
    }

    // Every table of the list has its ticket in the cache of the signed-in business.
    bool ticketsCached()
    {
        const QList<RestaurantTable> tables = dashboard->state().tablesController()->tables();
        if (tables.isEmpty())
            return false;
        for (const RestaurantTable &table : tables) {
            const auto entry = awaitResult(database->readCache(ayse.customerId, OfflineFirstTicketsRepository::cacheKey(table.id)));
            if (!entry.value || !*entry.value)
                return false;
        }
        return true;
    }
    // Online, the list shown and every ticket fetched for offline use; then the server stops.
    void prefetchThenLoseTheServer()
    {
        start();
        QTRY_COMPARE_WITH_TIMEOUT(monitor->status(), ApiConnectionStatus::connected, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ticketsCached(), waitMs);
        server.stop();
    }
    // The server back on its port: the monitor sees it, and the dashboard synchronises.
    void serverBack()
    {
        QCOMPARE(server.start(port), port);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->status(), ApiConnectionStatus::connected, waitMs);
    }

    OfflineFirstTicketsRepository &tickets() const { return *app->services().offlineTicketsRepository; }
    // The queued ticket operations, oldest first.
    QStringList queue()
    {
        QStringList types;
        const auto rows = VELNORA_AWAIT(database->query(
            u"SELECT operation_type FROM offline_queue WHERE operation_type LIKE 'ticket_%' ORDER BY id"_s, {}));
        for (const DbRow &row : rows)
            types << row.value(u"operation_type"_s).toString();
        return types;
    }
    // The ticket of a table as this process has it offline (memory, else the file's cache).
    QString localTicket(qint64 tableId) { return ticketContent(VELNORA_AWAIT(tickets().showTable(tableId))); }
    QString serverTicket(qint64 tableId)
    {
        return ticketContent(TicketSnapshot::fromJson(floor().ticketOf(ayse.customerId, tableId)));
    }
    // The last ticket the server closed, read as an open ticket of its table.
    QString lastClosedTicket(qint64 tableId)
    {
        standin::StandinTables::Business &business = floor().business(ayse.customerId);
        if (business.closed.isEmpty() || business.orders.contains(tableId))
            return u"<none>"_s;
        floor().setOrder(ayse.customerId, tableId, business.closed.last().order);
        const QString content = serverTicket(tableId);
        floor().setOrder(ayse.customerId, tableId, std::nullopt);
        return content;
    }

    QString snackBarText() const { return shownMessage(dashboard); }
    QWidget *dialog(const QString &key) const
    {
        QWidget *card = topDialogCard(dashboard);
        return card && card->objectName() == key ? card : nullptr;
    }
    template <typename T>
    T *inDialog(const QString &dialogKey, const QString &key) const
    {
        QWidget *card = dialog(dialogKey);
        return card ? card->findChild<T *>(key) : nullptr;
    }

    void openTable(const QString &name)
    {
        QTRY_VERIFY(tablesPage());
        QWidget *card = nullptr;
        QTRY_VERIFY((card = tablesPage()->findChild<QWidget *>(u"restaurantTable-"_s + titleCase(name))));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(ticketReady(), waitMs);
    }
    QAbstractButton *lineButton(int index, const QString &name) const
    {
        const TicketItem &line = ticket()->controller()->snapshot()->items.at(index);
        QWidget *view = ticket()->findChild<QWidget *>(u"ticketItem-"_s + QString::number(line.id));
        return view ? view->findChild<QAbstractButton *>(name) : nullptr;
    }
    QAbstractButton *ticketButton(const QString &name) const { return ticket()->findChild<QAbstractButton *>(name); }
    QList<qint64> quantities() const
    {
        QList<qint64> list;
        for (const TicketItem &line : ticket()->controller()->snapshot()->items)
            list << line.quantity;
        return list;
    }
    // Clicks a button of the ticket screen and waits for its change to end.
    void press(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(ticketReady(), waitMs);
    }
    QString cardState(const QString &name) const
    {
        QWidget *card = tablesPage() ? tablesPage()->findChild<QWidget *>(u"restaurantTable-"_s + titleCase(name)) : nullptr;
        return card ? card->property("stateText").toString() : u"<none>"_s;
    }
};

// A step of the fixture, the test ended when it failed.
#define STEP(call)                                                                                               \
    do {                                                                                                         \
        call;                                                                                                    \
        if (QTest::currentTestFailed())                                                                          \
            return;                                                                                              \
    } while (false)

const QString moveRefusal = u"Çakışmayı önlemek için masa taşıma işlemi internet bağlantısı gerektirir."_s;

} // namespace

class TestTicketOfflineFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // The ticket screen after a restart without the server: the online flow's edits, a payment
    // through its dialog and the close from the cache, the move refused; the reconnect replays
    // them and the server closes the same ticket.
    void theTicketScreenWorksFromTheCacheAndReplaysOnReconnect()
    {
        OfflinePanel panel;
        STEP(panel.prefetchThenLoseTheServer());
        STEP(panel.restart());
        QTRY_COMPARE_WITH_TIMEOUT(panel.monitor->status(), ApiConnectionStatus::apiUnavailable, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel.cardState(u"İÇ-3"_s), u"Boş masa"_s, waitMs);

        STEP(panel.openTable(u"İÇ-3"_s));
        TicketPage *page = panel.ticket();
        QCOMPARE(page->findChild<QLabel *>(u"ticketTitle"_s)->text(), u"İÇ-3 Adisyonu"_s);
        QVERIFY(page->controller()->snapshot()->items.isEmpty());
        for (const QString &key : {u"productCard-101"_s, u"productCard-104"_s}) {
            QWidget *tile = page->findChild<QWidget *>(key);
            QVERIFY2(tile, qPrintable(key));
            QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 30));
            QTRY_VERIFY_WITH_TIMEOUT(panel.ticketReady(), waitMs);
        }
        {
            const TicketSnapshot added = *page->controller()->snapshot();
            QCOMPARE(added.items.size(), 2);
            QVERIFY(added.order && added.order->orderCode.startsWith(u"YEREL-"_s));
            QCOMPARE(added.order->personCount, qint64(2)); // the table's two seats
            QCOMPARE(added.items.at(1).productName, u"Adana Kebap"_s);
            QCOMPARE(added.items.at(1).variantId, std::optional<qint64>(11)); // its first variant
        }

        // Options, variant and note of the kebab through the line editor.
        panel.lineButton(1, u"editTicketItemButton"_s)->click();
        QTRY_VERIFY(panel.dialog(u"editOptionsDialog"_s));
        panel.inDialog<QCheckBox>(u"editOptionsDialog"_s, u"optionCheck-32"_s)->click();
        panel.inDialog<QCheckBox>(u"editOptionsDialog"_s, u"optionCheck-34"_s)->click();
        auto *variants = panel.inDialog<QComboBox>(u"editOptionsDialog"_s, u"variantField"_s);
        QVERIFY(variants && variants->count() == 2);
        variants->setCurrentIndex(1);
        emit variants->activated(1);
        panel.inDialog<QPlainTextEdit>(u"editOptionsDialog"_s, u"itemNoteField"_s)->setPlainText(u" Az pişmiş "_s);
        panel.inDialog<QAbstractButton>(u"editOptionsDialog"_s, u"saveEditOptionsButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.dialog(u"editOptionsDialog"_s) && panel.ticketReady(), waitMs);
        QTRY_COMPARE(panel.snackBarText(), u"Ürün seçenekleri güncellendi."_s);
        {
            const TicketItem kebab = page->controller()->snapshot()->items.at(1);
            QCOMPARE(kebab.variantId, std::optional<qint64>(12));
            QCOMPARE(kebab.optionIds, (QList<qint64>{32, 34}));
            QCOMPARE(kebab.note, u"Az pişmiş"_s);
        }

        // +, then + and −, then both undone and done again.
        STEP(panel.press(panel.lineButton(0, u"increaseQuantityButton"_s)));
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        STEP(panel.press(panel.lineButton(1, u"increaseQuantityButton"_s)));
        STEP(panel.press(panel.lineButton(1, u"decreaseQuantityButton"_s)));
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        auto *undo = page->findChild<QAbstractButton *>(u"undoTicketButton"_s);
        auto *redo = page->findChild<QAbstractButton *>(u"redoTicketButton"_s);
        STEP(panel.press(undo));
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 2}));
        STEP(panel.press(undo));
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        STEP(panel.press(redo));
        STEP(panel.press(redo));
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        QVERIFY(!redo->isEnabled());
        QCOMPARE(page->controller()->snapshot()->items.at(1).optionIds, (QList<qint64>{32, 34}));
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_offline_1300_light"_s).isEmpty());
        auto *theme = panel.dashboard->findChild<QToolButton *>(u"themeToggleButton"_s);
        theme->click();
        QTRY_VERIFY(panel.dashboard->isDarkMode());
        QCOMPARE(panel.ticket(), page); // recoloured in place, its history kept
        QVERIFY(undo->isEnabled());
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_offline_1300_dark"_s).isEmpty());
        theme->click();
        QTRY_VERIFY(!panel.dashboard->isDarkMode());

        // The move needs the server: refused with the repository's text, the ticket stays.
        panel.ticketButton(u"moveTableButton"_s)->click();
        QTRY_VERIFY(panel.dialog(u"moveTableDialog"_s));
        panel.inDialog<QAbstractButton>(u"moveTableDialog"_s, u"confirmMoveTableButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel.snackBarText(), moveRefusal, waitMs);
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.ticket(), page);
        QCOMPARE(page->controller()->snapshot()->table.id, qint64(3));
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_offline_move_refused"_s).isEmpty());

        // The whole ticket paid in cash through the payment dialog, then closed.
        panel.ticketButton(u"paymentButton"_s)->click();
        QTRY_VERIFY(panel.dialog(u"paymentDialog"_s));
        panel.inDialog<QAbstractButton>(u"paymentDialog"_s, u"completePaymentButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel.snackBarText(), u"Ödeme başarıyla alındı."_s, waitMs);
        QTRY_VERIFY(!panel.dialog(u"paymentDialog"_s) && panel.ticketReady());
        const TicketSnapshot paid = *page->controller()->snapshot();
        QVERIFY(paid.order && paid.order->total > 0);
        QCOMPARE(paid.order->remaining, 0.0);
        QCOMPARE(paid.payments.size(), 1);
        QCOMPARE(paid.payments.at(0).paymentType, u"cash"_s);
        const QString closedLocally = ticketContent(paid);
        QVERIFY(panel.ticketButton(u"closeTicketButton"_s)->isEnabled());
        panel.ticketButton(u"closeTicketButton"_s)->click(); // leaves the screen once done
        QTRY_VERIFY_WITH_TIMEOUT(panel.tablesPage(), waitMs);
        QTRY_COMPARE(panel.cardState(u"İÇ-3"_s), u"Boş masa"_s);

        // Server back: the monitor's change to connected replays the queue.
        const QStringList queued = panel.queue();
        QCOMPARE(queued.first(), u"ticket_add"_s);
        QCOMPARE(queued.count(u"ticket_add"_s), 2);
        QCOMPARE(queued.count(u"ticket_pay_amount"_s), 1);
        QCOMPARE(queued.last(), u"ticket_close"_s);
        panel.server.clearLog();
        STEP(panel.serverBack());
        const QString synced = QString::number(queued.size()) + u" çevrimdışı işlem sunucuyla eşitlendi."_s;
        QTRY_COMPARE_WITH_TIMEOUT(panel.snackBarText(), synced, waitMs);
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_offline_synchronised"_s).isEmpty());
        QVERIFY(panel.queue().isEmpty());
        QVERIFY(!panel.floor().business(panel.ayse.customerId).orders.contains(3));
        QCOMPARE(panel.lastClosedTicket(3), closedLocally);
        QCOMPARE(panel.localTicket(3), panel.serverTicket(3));
        QTRY_COMPARE(panel.cardState(u"İÇ-3"_s), u"Boş masa"_s);
    }

    // A replay waiting for an add whose request may have reached the server: the tables work
    // meanwhile, and the connection badge says the offline changes are being sent until the run
    // has sent them.
    void theBadgeSaysASyncIsPendingWhileTheReplayWaits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("690x680") << QSize(690, 680);
        QTest::newRow("1360x680") << QSize(1360, 680);
    }
    void theBadgeSaysASyncIsPendingWhileTheReplayWaits()
    {
        QFETCH(QSize, size);
        StandinTicketsRig rig;
        rig.rebuild(ServiceTiming{std::chrono::milliseconds(300), std::chrono::milliseconds(50)});
        VELNORA_AWAIT(rig.tickets().showTable(2));
        rig.server.holdRequests(u"tables/2/items"_s);
        const TicketSnapshot added = VELNORA_AWAIT(rig.tickets().addItem(2, 116, std::nullopt, {}, QString(), 3));
        QCOMPARE(rig.queue().size(), 1);
        rig.server.stopHoldingRequests(u"tables/2/items"_s);
        // The wait's first read held: the dashboard's run waits there.
        rig.server.holdAnswers(u"tables/2/ticket"_s);

        {
            TokenStorage tokens;
            awaitResult(tokens.deleteToken());
        }
        LocalDatabase database(rig.env.root() + u"/velnora_panel.db"_s);
        CompositionSettings settings = standinComposition(database, rig.server.baseUrl());
        settings.ticketsRepository = &rig.tickets();
        auto services = VELNORA_AWAIT(createApplication(settings));
        auto app = std::make_unique<VelnoraApp>(std::move(services));
        DashboardPage *dashboard = signInToDashboard(*app, standin::sampleAccounts().at(0), false, size);
        QVERIFY(dashboard);
        auto *badge = dashboard->findChild<ApiConnectionStatusView *>(u"apiConnectionStatusView"_s);
        QVERIFY(badge);
        const QString line = u"Çevrimdışı işlemler eşitleniyor"_s;
        QTRY_VERIFY_WITH_TIMEOUT(rig.tickets().isWaitingForLateRequests(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.server.heldCount(u"tables/2/ticket"_s) >= 1, waitMs);
        QVERIFY(dashboard->state().isSyncingOffline());
        auto *text = badge->findChild<QLabel *>(u"offlineSyncStatus"_s);
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->text(), line);
        QVERIFY(badge->accessibleName().endsWith(u", "_s + line));
        // It stays within the content and off the floating controls.
        QVERIFY(QRect(QPoint(), badge->parentWidget()->size()).contains(badge->geometry()));
        for (QWidget *control : {dashboard->findChild<QWidget *>(u"silenceOrderAlarmButton"_s),
                                 static_cast<QWidget *>(dashboard->orderSettingsButton())}) {
            if (control && control->isVisible())
                QVERIFY2(!badge->geometry().intersects(control->geometry()), qPrintable(control->objectName()));
        }
        // The table's local state shows meanwhile.
        QCOMPARE(ticketContent(VELNORA_AWAIT(rig.tickets().showTable(2))), ticketContent(added));
        QVERIFY(!saveScreenshot(*app, size.width(), u"dashboard_offline_sync_pending_"_s + QString::fromLatin1(QTest::currentDataTag())).isEmpty());

        rig.server.release(u"tables/2/ticket"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->state().isSyncingOffline(), waitMs);
        QVERIFY(!text->isVisible());
        QVERIFY(!badge->accessibleName().contains(line));
        QVERIFY(rig.queue().isEmpty());
        const TicketSnapshot server = rig.serverTicket(2);
        QCOMPARE(std::count_if(server.items.begin(), server.items.end(),
                               [](const TicketItem &item) { return item.productId == 116; }),
                 1);

        QTRY_VERIFY_WITH_TIMEOUT(dashboardLoadsEnded(*dashboard), waitMs);
        awaitResult(app->authController().logout());
        QTRY_VERIFY(app->screen() == VelnoraApp::Screen::signIn);
        app.reset();
    }

    // Offline edits, payments and a close on two tables, the services rebuilt from the file,
    // then the dashboard's own synchronisation when the server is seen again.
    void theDashboardSynchronisesTwoTablesAfterARestart()
    {
        OfflinePanel panel;
        STEP(panel.prefetchThenLoseTheServer());
        OfflineFirstTicketsRepository &tickets = panel.tickets();

        // İÇ-2 holds the server's order 801 (2 × Adana Kebap, 3 × Ayran): changed and part paid.
        VELNORA_AWAIT(tickets.updateQuantity(901, 3));
        VELNORA_AWAIT(tickets.deleteItem(902));
        VELNORA_AWAIT(tickets.addItem(2, 105, 11, {31, 35}, u"Soğansız"_s, 3, 1));
        VELNORA_AWAIT(tickets.updateMeta(801, 4, u"Ayşe"_s, u"Doğum günü"_s));
        const TicketSnapshot partPaid = VELNORA_AWAIT(tickets.payAmount(801, u"credit_card"_s, 200));
        QVERIFY(partPaid.order && partPaid.order->remaining > 0);

        // Masa 8 was free: a local order, paid in full and closed.
        VELNORA_AWAIT(tickets.addItem(8, 101, std::nullopt, {}, QString(), 4, 2));
        const TicketSnapshot opened = VELNORA_AWAIT(tickets.addItem(8, 109, 14, {37}, u"Az pişmiş"_s, 4, 1));
        QVERIFY(opened.order && opened.order->id < 0);
        const TicketSnapshot paid = VELNORA_AWAIT(tickets.payAmount(opened.order->id, u"cash"_s, opened.order->remaining));
        QCOMPARE(paid.order->remaining, 0.0);
        const QString closedLocally = ticketContent(paid);
        QVERIFY(!VELNORA_AWAIT(tickets.close(paid.order->id)).order);
        const QString openLocally = panel.localTicket(2);
        QCOMPARE(openLocally, ticketContent(partPaid));

        // A new process on the file, the server still away: the same tickets from the cache.
        STEP(panel.restart());
        QTRY_COMPARE_WITH_TIMEOUT(panel.monitor->status(), ApiConnectionStatus::apiUnavailable, waitMs);
        QCOMPARE(panel.localTicket(2), openLocally);
        QVERIFY(!VELNORA_AWAIT(panel.tickets().showTable(8)).order);
        const QStringList queued{u"ticket_quantity"_s, u"ticket_delete"_s,     u"ticket_add"_s,
                                 u"ticket_meta"_s,     u"ticket_pay_amount"_s, u"ticket_add"_s,
                                 u"ticket_add"_s,      u"ticket_pay_amount"_s, u"ticket_close"_s};
        QCOMPARE(panel.queue(), queued);
        QTRY_COMPARE_WITH_TIMEOUT(panel.cardState(u"Masa 8"_s), u"Boş masa"_s, waitMs);
        // İÇ-2's ticket screen stays open, on its cached ticket.
        STEP(panel.openTable(u"İÇ-2"_s));
        const QPointer<TicketPage> offlineScreen = panel.ticket();
        QCOMPARE(ticketContent(*offlineScreen->controller()->snapshot()), openLocally);

        // The server back: the monitor's change to connected replays all nine, once.
        panel.server.clearLog();
        STEP(panel.serverBack());
        QTRY_COMPARE_WITH_TIMEOUT(panel.snackBarText(), u"9 çevrimdışı işlem sunucuyla eşitlendi."_s, waitMs);
        // The open screen is built anew on the server's ticket: its lines carry the server's ids.
        QTRY_VERIFY_WITH_TIMEOUT((!offlineScreen || panel.ticket() != offlineScreen.data()) && panel.ticketReady(), waitMs);
        const TicketSnapshot shown = *panel.ticket()->controller()->snapshot();
        QCOMPARE(ticketContent(shown), openLocally);
        QCOMPARE(shown.order->id, qint64(801));
        for (const TicketItem &line : shown.items)
            QVERIFY2(line.id > 0, qPrintable(line.productName));
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"dashboard_offline_synchronised"_s).isEmpty());
        QVERIFY(panel.queue().isEmpty());
        QCOMPARE(panel.serverTicket(2), openLocally);
        QVERIFY(!panel.floor().business(panel.ayse.customerId).orders.contains(8));
        QCOMPARE(panel.lastClosedTicket(8), closedLocally);
        // Each operation reached the server once, in queue order.
        QStringList changes;
        for (const standin::LoggedRequest &request : panel.server.requests())
            if (request.method != "GET" && !request.path.startsWith(u"diagnostics/"_s))
                changes << QString::fromLatin1(request.method) + u' ' + request.path;
        const QString order8 = QString::number(panel.floor().business(panel.ayse.customerId).closed.last().order.id);
        QCOMPARE(changes, (QStringList{u"PUT table-items/901/quantity"_s, u"DELETE table-items/902"_s,
                                       u"POST tables/2/items"_s, u"PUT orders/801/meta"_s,
                                       u"POST orders/801/payments"_s, u"POST tables/8/items"_s,
                                       u"POST tables/8/items"_s, u"POST orders/"_s + order8 + u"/payments"_s,
                                       u"POST orders/"_s + order8 + u"/close"_s}));
        // The list shows the server's state again.
        panel.ticket()->findChild<QAbstractButton *>(u"backToTablesButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel.cardState(u"Masa 8"_s), u"Boş masa"_s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel.cardState(u"İÇ-2"_s), u"Dolu masa"_s, waitMs);
    }
};

VELNORA_TEST_MAIN(TestTicketOfflineFlow)
#include "tst_ticket_offline_flow.moc"
