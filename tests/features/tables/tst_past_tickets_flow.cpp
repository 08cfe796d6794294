// Closed tickets from the stand-in through the dashboard: closing, finding, the detail, the
// reprint on the test cupsd, and the read cache once the server is gone.

#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/async/fire_and_forget.h"
#include "core/network/api_client.h"
#include "core/network/api_connection_controller.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "features/auth/data/auth_api_service.h"
#include "features/auth/data/remote_auth_repository.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/data/tickets_api_service.h"
#include "features/tables/presentation/past_tickets_controller.h"
#include "features/tables/presentation/past_tickets_page.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "../printing/pdf_tools.h"
#include "await_result.h"
#include "auth_flow_fixture.h"
#include "recording_cups.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// Reads column 0 of the table's rows in row order, so comparing the result checks which tickets
// are shown and their order as well.
QStringList shownCodes(PastTicketsPage &page)
{
    QStringList codes;
    for (const DataTableRow &row : page.table()->rows())
        codes << row.value(0).toString();
    return codes;
}

// Searches the controller's tickets, not the table's rows, and returns the first match. An unknown
// code gives 0, which callers pass on as an id without checking it.
qint64 idOf(PastTicketsPage &page, const QString &code)
{
    for (const PastTicketSummary &ticket : page.controller().tickets()) {
        if (ticket.orderCode == code)
            return ticket.id;
    }
    return 0;
}

// The dashboard's past tickets page once its key has settled and its list has loaded.
PastTicketsPage *settledPage(DashboardPage &dashboard)
{
    // The cast gives null both when there is no page and when another page is current, so callers
    // can poll this function inside QTRY_VERIFY until it returns a page.
    auto *page = qobject_cast<PastTicketsPage *>(dashboard.currentPage());
    if (!page || page->controller().loading())
        return nullptr;
    return page;
}

// Finds the row by ticket id and then the button by its object name, which ends in the order code.
// Null when the cell or button is missing; the callers click the result unchecked, so the row has
// to be on screen first.
QToolButton *detailButton(PastTicketsPage &page, const QString &code)
{
    QWidget *cell = page.table()->cellWidget(idOf(page, code), PastTicketsPage::actionsColumn);
    return cell ? cell->findChild<QToolButton *>(u"pastTicketDetail-"_s + code) : nullptr;
}

} // namespace

// One long scenario in a single slot: each step builds on the cache, the tickets and the printed
// files left by the step before. A failed check returns from the slot, so the closing cleanup is
// then not reached.
class TestPastTicketsFlow : public QObject {
    Q_OBJECT
private slots:
    void closedTicketsOnlineAndOffline()
    {
        if (qEnvironmentVariableIsEmpty("VELNORA_TEST_PDF_OUT"))
            QSKIP("needs the test cupsd (scripts/with-test-services.sh)");
        TestEnvironment env;
        // This state is shared by the whole process, so it is reset here and again at the end.
        ConnectionAvailability::instance().reset();
        standin::StandinServer server;
        standin::registerSampleApi(server);
        // The port is kept because the client and the app are both built on this base URL: each
        // later restart has to come up on the same port to be reached again.
        const quint16 port = server.start();
        QVERIFY(port != 0);
        LocalDatabase database(env.root() + u"/velnora_offline.db"_s);
        TokenStorage tokens;
        awaitResult(tokens.deleteToken());

        // The tickets stack the dashboard is handed, over the same database and stored token.
        QNetworkAccessManager network;
        // Each object takes earlier ones by reference, so the declaration order matters: locals
        // are destroyed in reverse, and users go before what they use.
        ApiClient client(QUrl(server.baseUrl()), network, database, AuthFlow::fastTiming());
        AuthApiService authApi(client);
        RemoteAuthRepository auth(authApi, tokens, database);
        TablesApiService tablesApi(client);
        TicketsApiService ticketsApi(client);
        RemoteTablesRepository tablesRemote(tablesApi, auth.accessTokenProvider());
        RemoteTicketsRepository ticketsRemote(ticketsApi, auth.accessTokenProvider());
        OfflineFirstTablesRepository tablesRepository(tablesRemote, database);
        OfflineFirstTicketsRepository tickets(database, ticketsRemote, tablesRepository);

        CompositionSettings settings = standinComposition(database, server.baseUrl());
        settings.connectionTiming.attemptTimeout = std::chrono::milliseconds(1000);
        settings.connectionTiming.retryPause = std::chrono::milliseconds(10);
        settings.connectionTiming.period = std::chrono::milliseconds(300);
        // The app gets the address of this local, which is declared before the app and so outlives
        // it. The test later closes a ticket through the same object.
        settings.ticketsRepository = &tickets;
        auto services = VELNORA_AWAIT(createApplication(settings));
        // Bound to the monitor object itself, before services is moved into the app; services must
        // not be used after that move.
        ApiConnectionController &monitor = *services->connectionMonitor;
        VelnoraApp app(std::move(services));
        auto *dashboard = signInToDashboard(app, standin::sampleAccounts().at(0), true);
        QVERIFY(dashboard);
        QTRY_COMPARE(monitor.status(), ApiConnectionStatus::connected);
        QTRY_VERIFY(dashboard->state().printerController()->effectiveTablePrinterUrl().has_value());

        // The prefetch reads the closed tickets; then the server goes.
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(u"table-reports"_s).isEmpty(), 15000);
        // Checked without waiting: the table-reports request is the signal that the past-tickets
        // one has already been made. Stopping the server before that would leave nothing to show
        // offline.
        QVERIFY(!server.requestsTo(u"past-tickets"_s).isEmpty());
        server.stop();

        // Offline, never opened online: the prefetched list shows; a detail never read opens nothing.
        dashboard->state().handleNavigation(T::tableManagement, T::pastTickets);
        QTRY_VERIFY(settledPage(*dashboard));
        QTRY_COMPARE(dashboard->state().pageKey(), u"past-tickets-1"_s);
        // Waits a second time because the page seen before the key reached its value may have been
        // replaced; the pointer is taken only after both waits.
        QTRY_VERIFY(settledPage(*dashboard));
        PastTicketsPage *page = settledPage(*dashboard);
        QCOMPARE(page->objectName(), u"pastTicketsPage"_s);
        QCOMPARE(shownCodes(*page), QStringList{u"LD-700"_s});
        // Awaited directly instead of clicking the button, so the attempt has ended when the next
        // line checks that no dialog opened. The error is set, yet the list stays as it was.
        VELNORA_AWAIT(page->openDetails(idOf(*page, u"LD-700"_s)));
        QVERIFY(!ModalOverlay::topmost(page));
        QVERIFY(page->controller().error().has_value());
        QCOMPARE(shownCodes(*page), QStringList{u"LD-700"_s});

        // Back online: a ticket closed through the repository shows after "Yenile".
        QCOMPARE(server.start(port), port);
        QTRY_COMPARE_WITH_TIMEOUT(monitor.status(), ApiConnectionStatus::connected, 10000);
        TicketSnapshot open = VELNORA_AWAIT(tickets.showTable(2));
        QVERIFY(open.order);
        QCOMPARE(open.order->orderCode, u"LD-801"_s);
        // The whole remaining amount is paid in cash before closing. This payment is what the
        // detail dialog shows further down as "Nakit" and 800,00 TL.
        open = VELNORA_AWAIT(tickets.payAmount(open.order->id, u"cash"_s, open.order->remaining));
        const TicketSnapshot closed = VELNORA_AWAIT(tickets.close(open.order->id));
        QVERIFY(!closed.order);
        QTRY_VERIFY(settledPage(*dashboard));
        page = settledPage(*dashboard);
        page->findChild<QPushButton *>(u"pastTicketsReloadButton"_s)->click();
        QTRY_COMPARE(shownCodes(*page), (QStringList{u"LD-801"_s, u"LD-700"_s}));
        // The leading space and lower case are deliberate: " ld-8" still has to match LD-801 and
        // drop LD-700. The next line compares without waiting, so the filter must apply within
        // setText.
        page->findChild<QLineEdit *>(u"pastTicketSearch"_s)->setText(u" ld-8"_s);
        QCOMPARE(shownCodes(*page), QStringList{u"LD-801"_s});

        // The theme changes in place: the same page under the same key, the search kept.
        const QString key = dashboard->state().pageKey();
        dashboard->findChild<QToolButton *>(u"themeToggleButton"_s)->click();
        QTRY_VERIFY(dashboard->isDarkMode());
        QCOMPARE(dashboard->currentPage(), page);
        QCOMPARE(dashboard->state().pageKey(), key);
        QCOMPARE(shownCodes(*page), QStringList{u"LD-801"_s});
        QVERIFY(!saveScreenshot(app, 1300, u"dashboard_past_tickets_1300_dark"_s).isEmpty());
        dashboard->findChild<QToolButton *>(u"themeToggleButton"_s)->click();
        QTRY_VERIFY(!dashboard->isDarkMode());

        // Its detail, then the reprint on the virtual printer.
        detailButton(*page, u"LD-801"_s)->click();
        QTRY_VERIFY(ModalOverlay::topmost(page));
        QWidget *card = ModalOverlay::topmost(page)->card();
        QCOMPARE(card->findChild<QLabel *>(u"pastTicketDetailTable"_s)->text(), u"İÇ-2"_s);
        QStringList names;
        for (QWidget *line : card->findChildren<QWidget *>(u"pastTicketItem"_s))
            names << line->findChild<QLabel *>(u"itemName"_s)->text();
        QCOMPARE(names, (QStringList{u"Adana Kebap · Tam · Az acılı, Sarımsaklı yoğurt"_s, u"Ayran"_s}));
        QCOMPARE(card->findChild<QLabel *>(u"pastTicketPaymentLabel"_s)->text(), u"Nakit"_s);
        QCOMPARE(card->findChild<QLabel *>(u"pastTicketPayment"_s)->text(), u"800,00 TL"_s);
        QCOMPARE(card->findChild<QLabel *>(u"pastTicketDetailTotal"_s)->text(), u"Toplam: 800,00 TL"_s);
        QVERIFY(!saveScreenshot(app, 1300, u"dashboard_past_ticket_detail_1300"_s).isEmpty());
        // Counted first because earlier files for this code may already exist; the checks below
        // look at growth, not at a fixed number.
        const qsizetype printedBefore = virtualPrinterFiles(u"LD-801"_s).size();
        card->findChild<QPushButton *>(u"printReceiptButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(snackShows(*page, u"Masa adisyon fişi yazıcıya gönderildi."_s), 30000);
        QVERIFY(ModalOverlay::topmost(page)); // the dialog stays open
        // The message can appear before the file is finished, so this waits separately until the
        // newest file also reads as a PDF. The size test comes first and keeps last() off an empty
        // list.
        QTRY_VERIFY_WITH_TIMEOUT(virtualPrinterFiles(u"LD-801"_s).size() > printedBefore
                                     && inspectPdfFile(virtualPrinterFiles(u"LD-801"_s).last()).ok,
                                 60000);
        QCOMPARE(inspectPdfFile(virtualPrinterFiles(u"LD-801"_s).last()).pages, 1);

        // The same reprint from a page whose printing keeps what it sends to the queue: its text.
        {
            RecordingCups recording;
            PrinterController printer(recording);
            VELNORA_AWAIT(printer.initialize());
            // A separate page with its own search field, so it lists both tickets while the
            // dashboard's page is still filtered to LD-801.
            PastTicketsPage own(PanelPalette(false), {}, printer, tickets);
            own.resize(1000, 700);
            own.show();
            QTRY_COMPARE(shownCodes(own), (QStringList{u"LD-801"_s, u"LD-700"_s}));
            detailButton(own, u"LD-801"_s)->click();
            QTRY_VERIFY(ModalOverlay::topmost(&own));
            ModalOverlay::topmost(&own)->card()->findChild<QPushButton *>(u"printReceiptButton"_s)->click();
            QTRY_VERIFY_WITH_TIMEOUT(snackShows(own, u"Masa adisyon fişi yazıcıya gönderildi."_s), 30000);
            QCOMPARE(recording.documents.size(), 1);
            const PdfFacts facts = inspectPdf(recording.documents.first());
            // Line breaks and runs of spaces become single spaces, so an expected phrase matches
            // even where the layout splits it. A failure prints the unsimplified text.
            const QString text = facts.text.simplified();
            for (const QString &expected : {u"İÇ-2"_s, u"31.07.2026 19:05"_s, u"2 x Adana Kebap (Tam)"_s,
                                            u"Soğansız"_s, u"3 x Ayran"_s, u"Toplam 800.00 TL"_s})
                QVERIFY2(text.contains(expected), qPrintable(u"no \"%1\" in\n%2"_s.arg(expected, facts.text)));
            // One file from the dashboard's dialog and one from this page: with 0 files before,
            // exactly 2 are expected. The recording printer therefore still passes its job on.
            QTRY_VERIFY_WITH_TIMEOUT(virtualPrinterFiles(u"LD-801"_s).size() == printedBefore + 2, 60000);
        }
        ModalOverlay::topmost(page)->finish(false);

        // The server goes again; a refresh builds the page anew: the list from the read cache,
        // and the detail opened before opens again.
        server.stop();
        fireAndForget(dashboard->state().refreshCurrentPage(), "refresh");
        // The old pointer serves only as an address to compare here; it is not dereferenced again
        // before being reassigned.
        QTRY_VERIFY(dashboard->currentPage() != page);
        QVERIFY(dashboard->state().pageKey() != key);
        QTRY_VERIFY(settledPage(*dashboard));
        page = settledPage(*dashboard);
        // Both codes are back because the search text went with the old page.
        QCOMPARE(shownCodes(*page), (QStringList{u"LD-801"_s, u"LD-700"_s}));
        // The new controller holds no receipt yet, so the detail opened next cannot come from the
        // page's own memory.
        QVERIFY(!page->controller().hasReceipt(idOf(*page, u"LD-801"_s)));
        detailButton(*page, u"LD-801"_s)->click();
        QTRY_VERIFY(ModalOverlay::topmost(page));
        QCOMPARE(ModalOverlay::topmost(page)->card()->findChild<QLabel *>(u"pastTicketDetailCode"_s)->text(),
                 u"LD-801"_s);
        ModalOverlay::topmost(page)->finish(false);

        // The server is started again before the logout, so that signing out does not run offline.
        QCOMPARE(server.start(port), port);
        VELNORA_AWAIT(app.authController().logout());
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signIn);
        ConnectionAvailability::instance().reset();
        awaitResult(tokens.deleteToken());
    }
};

VELNORA_TEST_MAIN(TestPastTicketsFlow)
#include "tst_past_tickets_flow.moc"
