#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "auth_flow_fixture.h"
#include "dashboard_loads.h"
#include "screenshot.h"

#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/data/tickets_api_service.h"
#include "features/tables/presentation/table_reports_controller.h"
#include "features/tables/presentation/table_reports_page.h"
#include "test_main.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// The tickets stack of one process over the stand-in.
struct ReportsFlow : AuthFlow {
    // Signs in first, so the token provider taken next belongs to a signed-in session. The rest is
    // built from the bottom up, because each constructor takes a reference to an object made
    // before it; the tickets repository also needs the tables repository, so it comes last.
    ReportsFlow()
    {
        VELNORA_AWAIT(repository->login(ayse().email, ayse().password, true));
        const AccessTokenProvider token = repository->accessTokenProvider();
        tablesApi = std::make_unique<TablesApiService>(*client);
        ticketsApi = std::make_unique<TicketsApiService>(*client);
        tablesRemote = std::make_unique<RemoteTablesRepository>(*tablesApi, token);
        ticketsRemote = std::make_unique<RemoteTicketsRepository>(*ticketsApi, token);
        tables = std::make_unique<OfflineFirstTablesRepository>(*tablesRemote, database);
        tickets = std::make_unique<OfflineFirstTicketsRepository>(database, *ticketsRemote, *tables);
    }
    // Declared from the lowest layer to the highest: members are destroyed in reverse, so a
    // repository goes before the services it refers to, and the client and database of the base
    // struct outlive them both.
    std::unique_ptr<TablesApiService> tablesApi;
    std::unique_ptr<TicketsApiService> ticketsApi;
    std::unique_ptr<RemoteTablesRepository> tablesRemote;
    std::unique_ptr<RemoteTicketsRepository> ticketsRemote;
    std::unique_ptr<OfflineFirstTablesRepository> tables;
    std::unique_ptr<OfflineFirstTicketsRepository> tickets;
};

// Uses the page's own formatter, so the expected field texts and query strings follow its date
// format.
QString iso(QDate date)
{
    return TableReportsPage::isoDate(date);
}

QLineEdit *field(QWidget &page, bool start)
{
    return page.findChild<QLineEdit *>(start ? u"reportStartDate"_s : u"reportEndDate"_s);
}

// Reads the value from a dynamic property of the line widget instead of a label's text. The two
// marker texts tell a failed comparison apart: either the card was not found, or the card has no
// line with that label.
QString lineValue(QWidget &page, const QString &card, const QString &label)
{
    auto *frame = page.findChild<QWidget *>(u"reportCard-"_s + card);
    if (!frame)
        return u"<no card>"_s;
    for (QWidget *line : frame->findChildren<QWidget *>(u"reportLine"_s)) {
        if (line->property("lineLabel").toString() == label)
            return line->property("lineValue").toString();
    }
    return u"<no line>"_s;
}

// Chooses a date as a user would, but emits the calendar's clicked signal directly instead of
// hitting a day cell, so the month on view does not matter.
void pick(QWidget &page, bool start, QDate date)
{
    QTest::mouseClick(field(page, start), Qt::LeftButton);
    auto *calendar = page.findChild<QCalendarWidget *>(u"reportDatePickerCalendar"_s);
    QVERIFY(calendar);
    emit calendar->clicked(date);
    // Waits until the picker is gone; otherwise a second pick could find the calendar of the
    // first.
    QTRY_VERIFY(!page.findChild<QCalendarWidget *>(u"reportDatePickerCalendar"_s));
}

} // namespace

class TestTableReportsFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void everyPeriodAndACustomRange()
    {
        ReportsFlow f;
        // A ticket closed first: the report counts it.
        const TableReport before = VELNORA_AWAIT(f.tickets->report(u"last_7"_s));
        // Three pieces of product 113 for two persons at table 3. The order is then paid in full,
        // because closing is refused while something is still owed.
        TicketSnapshot ticket = VELNORA_AWAIT(f.tickets->addItem(3, 113, std::nullopt, {}, QString(), 2, 3));
        ticket = VELNORA_AWAIT(f.tickets->payAmount(ticket.order->id, u"cash"_s, ticket.order->remaining));
        VELNORA_AWAIT(f.tickets->close(ticket.order->id));
        // The snapshot is still the one from the payment, as the result of closing is not stored;
        // its lines can therefore still be read.
        const QString product = ticket.items.first().productName;

        TableReportsPage page(PanelPalette(false), *f.tickets);
        page.resize(1300, 900);
        page.show();
        TableReportsController &controller = page.controller();
        // The page loads its starting period by itself. That period is the last seven days, today
        // included, which is why the start is six days back and why it can be compared with the
        // "last_7" baseline.
        QTRY_VERIFY(controller.report() && !controller.isLoading());
        const QDate today = QDate::currentDate();
        QCOMPARE(field(page, true)->text(), iso(today.addDays(-6)));
        QCOMPARE(field(page, false)->text(), iso(today));
        QCOMPARE(lineValue(page, u"KPI Özeti"_s, u"Adisyon sayısı"_s), QString::number(before.kpis.orderCount + 1));
        // Stays 0 when the product was not in the earlier report. With 4 sold before, the row must
        // now show 7.
        qint64 soldBefore = 0;
        for (const ReportProduct &row : before.productReport)
            soldBefore += row.productName == product ? row.soldQty : 0;
        auto *search = page.findChild<QLineEdit *>(u"reportProductSearchField"_s);
        search->setText(product);
        auto *table = page.findChild<DataTable *>(u"reportProductsDataTable"_s);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->rows().first().value(0).toString(), product);
        QCOMPARE(table->rows().first().value(1).toLongLong(), soldBefore + 3);
        search->clear();

        const QDate monthStart(today.year(), today.month(), 1);
        // Paired by index with the page's periods, so a period added there needs its range here at
        // the same place. Both ends count: on 15 March of a common year the 30-day range starts on
        // 14 February, and last month runs from 1 to 28 February, the day before the month start.
        const QList<std::pair<QDate, QDate>> ranges{{today, today},
                                                     {today.addDays(-1), today.addDays(-1)},
                                                     {today.addDays(-6), today},
                                                     {today.addDays(-29), today},
                                                     {monthStart, today},
                                                     {monthStart.addMonths(-1), monthStart.addDays(-1)},
                                                     {QDate(today.year(), 1, 1), today}};
        for (int i = 0; i < TableReportsPage::periods().size(); ++i) {
            const TableReportsPage::Period &period = TableReportsPage::periods().at(i);
            // Emptied on each round, so the count of one below proves that this click sent a
            // single request.
            f.server.clearLog();
            page.findChild<QPushButton *>(u"reportPeriod-"_s + period.label)->click();
            QTRY_VERIFY(!controller.isLoading());
            QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
            QCOMPARE(f.server.requestsTo(u"table-reports"_s).size(), 1);
            QCOMPARE(f.server.requestsTo(u"table-reports"_s).first().query, u"filter="_s + period.value);
            QCOMPARE(field(page, true)->text(), iso(ranges.at(i).first));
            QCOMPARE(field(page, false)->text(), iso(ranges.at(i).second));
        }

        // Custom dates: the start first (the end still holds this year's end), then the end.
        f.server.clearLog();
        pick(page, true, today.addDays(-40));
        QTRY_VERIFY(!controller.isLoading());
        // The log is not cleared between the picks: each one sends its own request, the second
        // keeping the start chosen by the first.
        pick(page, false, today.addDays(-35));
        QTRY_VERIFY(!controller.isLoading());
        const QList<standin::LoggedRequest> sent = f.server.requestsTo(u"table-reports"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).query,
                 u"filter=custom&start_date=%1&end_date=%2"_s.arg(iso(today.addDays(-40)), iso(today)));
        QCOMPARE(sent.at(1).query,
                 u"filter=custom&start_date=%1&end_date=%2"_s.arg(iso(today.addDays(-40)), iso(today.addDays(-35))));
        QCOMPARE(field(page, true)->text(), iso(today.addDays(-40)));
        QCOMPARE(field(page, false)->text(), iso(today.addDays(-35)));
        // From 40 to 35 days back is six days with both ends counted, one bar for each.
        QCOMPARE(page.findChild<QWidget *>(u"reportRevenueChart"_s)->property("barHeights").toList().size(), 6);
        QVERIFY(!page.findChild<QPushButton *>(u"reportPeriod-Bu Yıl"_s)->isChecked());
        QVERIFY(!saveScreenshot(page, 1300, u"table_reports_standin_custom"_s).isEmpty());
    }

    void theDashboardShowsThePrefetchedReportOffline()
    {
        TestEnvironment env;
        // This state is shared by the whole process, so it is reset before the test and again at
        // its end.
        ConnectionAvailability::instance().reset();
        standin::StandinServer server;
        standin::registerSampleApi(server);
        QVERIFY(server.start() != 0);
        LocalDatabase database(env.root() + u"/velnora_offline.db"_s);
        {
            // Removes a stored token so that the application starts signed out. The result is
            // dropped, so a failure here does not end the test.
            TokenStorage tokens;
            awaitResult(tokens.deleteToken());
        }
        CompositionSettings settings = standinComposition(database, server.baseUrl());
        auto services = VELNORA_AWAIT(createApplication(settings));
        // The dashboard prefetches and reads through the composition's own tickets repository.
        services->dashboardTickets = services->offlineTicketsRepository.get();
        // The application takes over the services here, so the tickets pointer had to be set
        // before the move.
        VelnoraApp app(std::move(services));
        auto *dashboard = signInToDashboard(app, standin::sampleAccounts().at(0));
        QVERIFY(dashboard);

        // The prefetch ends with the "last_7" report, kept in the read cache.
        QTRY_VERIFY(!server.requestsTo(u"table-reports"_s).isEmpty());
        QCOMPARE(server.requestsTo(u"table-reports"_s).first().query, u"filter=last_7"_s);
        const std::optional<qint64> scope = VELNORA_AWAIT(database.activeScope());
        QVERIFY(scope);
        // Polled, because the request is logged by the server before its answer can be stored. The
        // cache key is the method, the path and the query, under the scope of the signed-in
        // account.
        QTRY_VERIFY(VELNORA_AWAIT(database.readCache(*scope, u"GET:table-reports?filter=last_7"_s)).has_value());
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard));

        // Online: the page under its key; a theme change keeps it and its period.
        dashboard->state().handleNavigation(T::tableManagement, T::tableReports);
        QTRY_VERIFY(qobject_cast<TableReportsPage *>(dashboard->currentPage()));
        QCoreApplication::processEvents(); // the refresh after the first frame builds it anew
        QTRY_VERIFY(qobject_cast<TableReportsPage *>(dashboard->currentPage()));
        // Taken after the rebuild, as a pointer from before it could belong to the replaced page.
        auto *page = qobject_cast<TableReportsPage *>(dashboard->currentPage());
        QVERIFY(dashboard->state().pageKey().startsWith(u"table-reports-"_s));
        QTRY_VERIFY(page->controller().report() && !page->controller().isLoading());
        // A period other than the starting one, so a page rebuilt by the theme change would be
        // noticed by its filter.
        page->findChild<QPushButton *>(u"reportPeriod-Bu Ay"_s)->click();
        QTRY_VERIFY(!page->controller().isLoading());
        dashboard->findChild<QToolButton *>(u"themeToggleButton"_s)->click();
        QTRY_VERIFY(dashboard->isDarkMode());
        QCOMPARE(dashboard->currentPage(), page);
        QCOMPARE(page->filter(), u"this_month"_s);
        QVERIFY(!saveScreenshot(app, 1300, u"dashboard_table_reports_1300_dark"_s).isEmpty());

        // The server stops; the header's refresh builds the page anew: "last_7" from the cache.
        server.stop();
        // Kept to see that the refresh gives the page a new key. The old page pointer is from here
        // on compared by address and not used to reach the page.
        const QString key = dashboard->state().pageKey();
        dashboard->findChild<QToolButton *>(u"panelRefreshButton"_s)->click();
        QTRY_VERIFY(dashboard->state().pageKey() != key);
        QTRY_VERIFY(qobject_cast<TableReportsPage *>(dashboard->currentPage())
                    && dashboard->currentPage() != page);
        page = qobject_cast<TableReportsPage *>(dashboard->currentPage());
        QCOMPARE(page->filter(), u"last_7"_s);
        QTRY_VERIFY(page->controller().report() && !page->controller().isLoading());
        QVERIFY(!page->controller().error());
        QCOMPARE(field(*page, true)->text(), iso(QDate::currentDate().addDays(-6)));

        // Another period was never read here: its error text, the cached report staying.
        page->findChild<QPushButton *>(u"reportPeriod-Dün"_s)->click();
        QTRY_VERIFY(!page->controller().isLoading());
        QVERIFY(page->controller().error());
        // The failed read must show its message without hiding the report: the start field still
        // belongs to the cached seven days, not to yesterday.
        auto *said = page->findChild<QLabel *>(u"reportReadError"_s);
        QVERIFY(said->isVisible());
        QCOMPARE(said->text(), *page->controller().error());
        QVERIFY(page->findChild<QScrollArea *>(u"reportScrollArea"_s)->isVisible());
        QCOMPARE(field(*page, true)->text(), iso(QDate::currentDate().addDays(-6)));
        for (int width : {1300, 1000, 650})
            QVERIFY(!saveScreenshot(app, width, u"dashboard_table_reports_offline_dark_%1"_s.arg(width)).isEmpty());
        app.resize(1300, 820);

        // The server is still stopped here, so this also shows that signing out works offline.
        VELNORA_AWAIT(app.authController().logout());
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signIn);
        ConnectionAvailability::instance().reset();
    }
};

VELNORA_TEST_MAIN(TestTableReportsFlow)
#include "tst_table_reports_flow.moc"
