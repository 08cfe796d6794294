#include "standin_panel.h"
#include "auth_flow_fixture.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "screenshot.h"

#include "core/async/fire_and_forget.h"
#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "core/widgets/ordering_dialog.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/data/tickets_api_service.h"
#include "features/tables/presentation/managed_tables_page.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/tables_controller.h"
#include "standin_tables.h"
#include "test_main.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The tables and tickets stack of one process over a database file.
struct TablesServices {
    // Members are initialised in the order of their declaration, not of this list. Services must
    // therefore stay declared before the repositories that refer to them, and the repository
    // before the controller.
    TablesServices(ApiClient &client, LocalDatabase &database, AccessTokenProvider token)
        : tablesApi(client), ticketsApi(client), tablesRemote(tablesApi, token), ticketsRemote(ticketsApi, token),
          repository(tablesRemote, database), controller(repository)
    {
    }
    TablesApiService tablesApi;
    TicketsApiService ticketsApi;
    RemoteTablesRepository tablesRemote;
    RemoteTicketsRepository ticketsRemote;
    OfflineFirstTablesRepository repository;
    TablesController controller;
};

// Signs in before the services are built. They refer to the client and the database of the base
// struct, which is destroyed after this struct's own members, so those references stay valid to
// the end.
struct Flow : AuthFlow {
    explicit Flow(const standin::StandinAccount &account = ayse())
    {
        VELNORA_AWAIT(repository->login(account.email, account.password, true));
        services = std::make_unique<TablesServices>(*client, database, repository->accessTokenProvider());
    }
    TablesController &controller() { return services->controller; }
    // The remote repository, without an offline-first layer over it, so that refusals by the
    // server reach the test as errors.
    RemoteTicketsRepository &tickets() { return services->ticketsRemote; }
    standin::StandinTables &floor() { return standin::StandinTables::of(server); }

    std::unique_ptr<TablesServices> services;
};

// Keeps the order of the list, so it serves both for membership checks and for comparing the order
// of the tables.
QStringList names(const QList<RestaurantTable> &tables)
{
    QStringList list;
    for (const RestaurantTable &table : tables)
        list << table.name;
    return list;
}

// Cards are named after the title-cased table name, so the name is converted before the search.
// The marker text makes a missing card differ from a card with an empty property.
QString cardText(QWidget &page, const QString &name, const char *key)
{
    QWidget *card = page.findChild<QWidget *>(u"restaurantTable-"_s + titleCase(name));
    return card ? card->property(key).toString() : u"<none>"_s;
}

// Puts the bare exception into an outcome to use its typed lookup. The result is empty for an
// error of another type and for an API error without a status code, so neither can pass as an
// expected 404 or 422.
std::optional<int> statusOf(const std::exception_ptr &error)
{
    Outcome<Done> outcome;
    outcome.error = error;
    const auto failure = outcome.errorAs<ApiException>();
    return failure ? failure->statusCode : std::nullopt;
}

// Awaits a call that is expected to fail, without letting its exception end the test. It is a
// template because the calls return different types, and the task is moved because the wait takes
// it over.
template <typename T>
std::optional<int> failureStatus(QCoro::Task<T> task)
{
    return statusOf(awaitResult(std::move(task)).error);
}

} // namespace

class TestTablesFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // The list is loaded before the page exists, so the card texts can be compared at once,
    // without polling.
    void occupiedCardsShowPersonsAndTotals()
    {
        Flow f;
        VELNORA_AWAIT(f.controller().load());
        QCOMPARE(f.controller().status(), TablesLoadStatus::loaded);
        TableManagementPage page(PanelPalette(false), {}, {}, &f.controller(), {});
        page.resize(1200, 700);
        page.show();
        QCOMPARE(cardText(page, u"İÇ-2"_s, "personsText"), u"3 kişi"_s);
        QCOMPARE(cardText(page, u"İÇ-2"_s, "totalText"), u"800,00 TL"_s);
        QCOMPARE(cardText(page, u"BAHÇE 1"_s, "totalText"), u"255,00 TL"_s);
        // The counterpart to the occupied cards: a free table says that nobody sits there.
        QCOMPARE(cardText(page, u"Masa 8"_s, "personsText"), u"Kişi yok"_s);
        QVERIFY(!saveScreenshot(page, 1200, u"table_overview_standin"_s).isEmpty());
    }

    // Mixes clicks on the page with direct calls to its controller. Both work on the same list, so
    // a change made one way is checked or continued the other way.
    void addEditDeleteAndReorderThroughThePage()
    {
        Flow f;
        VELNORA_AWAIT(f.controller().load());
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller());
        page.setEditorPause(std::chrono::milliseconds(0));
        page.resize(1200, 760);
        page.show();

        page.findChild<QPushButton *>(u"addTableButton"_s)->click();
        // Searched from the window, since the dialog need not be a child of the page itself.
        QWidget *editor = page.window()->findChild<QWidget *>(u"addTableDialog"_s);
        // The spaces and small letters are deliberate: the table must come back as "TERAS 1".
        editor->findChild<QLineEdit *>(u"tableNameField"_s)->setText(u" teras 1 "_s);
        editor->findChild<QLineEdit *>(u"tableCapacityField"_s)->setText(u"6"_s);
        editor->findChild<QPushButton *>(u"saveTableButton"_s)->click();
        QTRY_VERIFY(names(f.controller().tables()).contains(u"TERAS 1"_s));
        // A new table is placed last; its id is needed for the two saves that follow, the first of
        // which must leave it as it was.
        const qint64 teras = f.controller().tables().last().id;

        // A name another table has: the server's message.
        QCOMPARE(VELNORA_AWAIT(f.controller().save(4, teras, u"İÇ-1"_s)), false);
        QCOMPARE(f.controller().errorMessage(), std::optional<QString>(u"Bu isimde bir masa zaten var."_s));
        // The arguments are capacity, id and name. An id changes that table, while an empty one,
        // as in the offline test, stands for a new table.
        QCOMPARE(VELNORA_AWAIT(f.controller().save(8, teras, u"TERAS 2"_s)), true);
        QCOMPARE(f.controller().tables().last().capacity, qint64(8));

        // An occupied table cannot be deleted, neither by the page nor by the server.
        QCOMPARE(VELNORA_AWAIT(f.controller().remove(2)), false);
        QCOMPARE(f.controller().errorMessage(), std::optional<QString>(u"Açık adisyonu olan masa silinemez."_s));
        // The task ends only after the dialog is answered, and the answer is the click below.
        // Awaiting it here would wait for a click that could not come.
        fireAndForget(page.confirmDelete(page.tables().last()));
        page.window()->findChild<QWidget *>(u"deleteTableDialog"_s)
            ->findChild<QPushButton *>(u"confirmDeleteTableButton"_s)
            ->click();
        QTRY_VERIFY(!names(f.controller().tables()).contains(u"TERAS 2"_s));

        // Reorder by the handle: the first below the third.
        page.findChild<QPushButton *>(u"tableOrderingButton"_s)->click();
        auto *dialog = page.window()->findChild<OrderingDialog *>(u"tableOrderingDialog"_s);
        QWidget *handle = dialog->dragHandle(0);
        // Kept in global coordinates and mapped back for each event, so the pointer follows the
        // intended path even if the handle moves along with its row.
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        // Two rows down, each a row's height plus the gap. With a height of 50 and a gap of 10
        // this would be 120, reached in steps of 30, 60, 90 and 120.
        const int dy = 2 * (OrderingDialog::entryHeight + OrderingDialog::entrySpacing);
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start));
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(handle, handle->mapFromGlobal(start + QPoint(0, dy * step / 4)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(0, dy)));
        dialog->findChild<QPushButton *>(u"saveTableOrderingButton"_s)->click();
        // The dragged table lands third and the two it passed move up. The check is polled because
        // saving goes through the server, and the rank of 3 at index 2 shows that ranks count from
        // one.
        QTRY_COMPARE(names(f.controller().tables()).mid(0, 4),
                     (QStringList{u"İÇ-2"_s, u"İÇ-3"_s, u"İÇ-1"_s, u"BAHÇE 1"_s}));
        QCOMPARE(f.controller().tables().at(2).rank, qint64(3));
    }

    void offlineTheCachedListStays()
    {
        Flow f;
        VELNORA_AWAIT(f.controller().load());
        const QList<RestaurantTable> online = f.controller().tables();
        f.stopServer();
        // Loading again with the server stopped must neither fail nor change the list.
        VELNORA_AWAIT(f.controller().load(true));
        QCOMPARE(f.controller().status(), TablesLoadStatus::loaded);
        QCOMPARE(f.controller().tables(), online);

        // A new process on the same file: the cached cards, occupied ones included.
        LocalDatabase database(f.env.root() + u"/velnora_offline.db"_s);
        VELNORA_AWAIT(database.initialize());
        QNetworkAccessManager network;
        // The second stack has its own network manager, client and database object, and shares
        // just the file and the stored tokens with the first. No login is made, as there is no
        // server left to answer it.
        ApiClient client(QUrl(f.server.baseUrl()), network, database, AuthFlow::fastTiming());
        AuthApiService authApi(client);
        RemoteAuthRepository auth(authApi, f.tokens, database);
        TablesServices again(client, database, auth.accessTokenProvider());
        VELNORA_AWAIT(again.controller.load());
        // This controller has held no list before and the server is stopped, so equality with the
        // online list shows that the data came from the file.
        QCOMPARE(again.controller.status(), TablesLoadStatus::loaded);
        QCOMPARE(again.controller.tables(), online);
        TableManagementPage page(PanelPalette(true), {}, {}, &again.controller, {});
        page.resize(1000, 640);
        page.show();
        QCOMPARE(cardText(page, u"İÇ-2"_s, "totalText"), u"800,00 TL"_s);
        QVERIFY(!saveScreenshot(page, 1000, u"table_overview_offline_dark"_s).isEmpty());
        // Changes are online only.
        QCOMPARE(VELNORA_AWAIT(again.controller.save(2, std::nullopt, u"YENİ"_s)), false);
    }

    void aSecondBusinessSeesOnlyItsTables()
    {
        Flow f(AuthFlow::zeynep());
        VELNORA_AWAIT(f.controller().load());
        QCOMPARE(names(f.controller().tables()), (QStringList{u"SALON 1"_s, u"SALON 2"_s, u"TERAS 1"_s}));
        // Table 2 exists for the first business. To this one it answers 404, as if there were no
        // such table, and deleting it gives the matching message.
        QCOMPARE(failureStatus(f.tickets().showTable(2)), std::optional<int>(404));
        QCOMPARE(VELNORA_AWAIT(f.controller().remove(2)), false);
        QCOMPARE(f.controller().errorMessage(), std::optional<QString>(u"Masa bulunamadı."_s));
    }

    // Follows one order through its life on table 3, checking at each stage both what is allowed
    // and what is refused.
    void aTicketFromFirstLineToClosing()
    {
        Flow f;
        RemoteTicketsRepository &tickets = f.tickets();
        TicketSnapshot ticket = VELNORA_AWAIT(tickets.showTable(3));
        // A free table has no order yet, but its snapshot already carries the catalog to order
        // from.
        QVERIFY(!ticket.order);
        QVERIFY(!ticket.catalog.products.isEmpty());

        // The first line opens the order with its persons; a second add is a line of its own.
        ticket = VELNORA_AWAIT(tickets.addItem(3, 104, 12, {32, 34}, u"Soğansız"_s, 2));
        QVERIFY(ticket.order);
        QCOMPARE(ticket.order->personCount, qint64(2));
        QCOMPARE(ticket.items.size(), 1);
        const double unit = ticket.items.first().unitPrice;
        QCOMPARE(unit, 347.5); // the variant's price plus the options
        ticket = VELNORA_AWAIT(tickets.addItem(3, 104, 12, {32, 34}, u"Soğansız"_s, 2, 2));
        ticket = VELNORA_AWAIT(tickets.addItem(3, 113, std::nullopt, {}, QString(), 2));
        // The second add has the same product, variant, options and note, yet it is not merged
        // with the first. The subtotal is one piece plus two at 347.5 and an ayran at 35, so
        // 1042.5 + 35 = 1077.5.
        QCOMPARE(ticket.items.size(), 3);
        QCOMPARE(ticket.order->subtotal, 3 * 347.5 + 35);
        const qint64 orderId = ticket.order->id;
        // Index 2 is table 3, whose entry in the table list must now point to the new order.
        QCOMPARE(VELNORA_AWAIT(f.services->tablesRemote.list()).at(2).openOrderId, std::optional<qint64>(orderId));

        // Unknown lines and orders, negative ids too; a bad variant.
        QCOMPARE(failureStatus(tickets.updateQuantity(-1765800000000000, 2)), std::optional<int>(404));
        QCOMPARE(failureStatus(tickets.close(-5)), std::optional<int>(404));
        QCOMPARE(failureStatus(tickets.addItem(3, 104, 15, {}, QString(), 2)), std::optional<int>(422));

        // Pay the ayran line, try to delete it, pay the rest by amount, then close.
        const qint64 ayran = ticket.items.last().id;
        // Pays by line: each pair is a line id and a quantity. At this point 35 of the 1077.5 is
        // paid, so closing the order must still be refused, and the paid line can no longer be
        // deleted.
        ticket = VELNORA_AWAIT(tickets.payItems(orderId, u"credit_card"_s, {{ayran, 1}}));
        QCOMPARE(ticket.payments.size(), 1);
        QCOMPARE(ticket.payments.first().amount, 35.0);
        QVERIFY(ticket.items.last().isPaid);
        QCOMPARE(failureStatus(tickets.deleteItem(ayran)), std::optional<int>(422));
        QCOMPARE(failureStatus(tickets.close(orderId)), std::optional<int>(422));
        ticket = VELNORA_AWAIT(tickets.payAmount(orderId, u"cash"_s, ticket.order->remaining));
        QCOMPARE(ticket.order->remaining, 0.0);
        // Nothing is owed any more, so even a payment of 1 is too much.
        QCOMPARE(failureStatus(tickets.payAmount(orderId, u"cash"_s, 1)), std::optional<int>(422));
        ticket = VELNORA_AWAIT(tickets.close(orderId));
        QVERIFY(!ticket.order);
        // The latest ticket comes first, so the first entry is the one just closed. Its closing
        // time is text in day, month, year, hour and minute form.
        const QList<PastTicketSummary> past = VELNORA_AWAIT(tickets.history());
        QCOMPARE(past.first().tableName, u"İÇ-3"_s);
        QVERIFY(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"_s).match(past.first().closedAt).hasMatch());
        const TicketReceipt receipt = VELNORA_AWAIT(tickets.receipt(past.first().id));
        // One payment by card for the ayran and one in cash for the rest.
        QCOMPARE(receipt.payments.size(), 2);
    }

    void linesGoAndOrdersMove()
    {
        Flow f;
        RemoteTicketsRepository &tickets = f.tickets();
        TicketSnapshot ticket = VELNORA_AWAIT(tickets.addItem(5, 116, std::nullopt, {}, QString(), 1));
        const qint64 orderId = ticket.order->id;
        // Moving to an occupied table is refused; to a free one answers that table's ticket.
        QCOMPARE(failureStatus(tickets.transfer(orderId, 2)), std::optional<int>(422));
        ticket = VELNORA_AWAIT(tickets.transfer(orderId, 6));
        // The order keeps its id and just changes its table, so the table it left must be free
        // again.
        QCOMPARE(ticket.table.id, qint64(6));
        QCOMPARE(ticket.order->id, orderId);
        QVERIFY(!VELNORA_AWAIT(tickets.showTable(5)).order);
        // A quantity below 1 deletes the line; the last line's going ends the order.
        ticket = VELNORA_AWAIT(tickets.updateQuantity(ticket.items.first().id, 0));
        QVERIFY(!ticket.order);
        // Read anew from the server, to see that ending the order also freed table 6, at index 5.
        const QList<RestaurantTable> tables = VELNORA_AWAIT(f.services->tablesRemote.list());
        QVERIFY(!tables.at(5).occupied);

        // Another device's change is seen on the next read; the test switch closes once paid.
        QJsonObject other = f.floor().ticketOf(7, 2);
        QCOMPARE(other.value("order"_L1).toObject().value("order_code"_L1).toString(), u"LD-801"_s);
        // Removes the order on the server's side alone. The next read must show the table as free,
        // with no remembered order in its place.
        f.floor().setOrder(7, 2, std::nullopt);
        QVERIFY(!VELNORA_AWAIT(tickets.showTable(2)).order);
        f.floor().closeOncePaid = true;
        ticket = VELNORA_AWAIT(tickets.addItem(2, 116, std::nullopt, {}, QString(), 1));
        // The 20 settles the single line. With the switch on, the answer already has no order,
        // although closing was not called.
        ticket = VELNORA_AWAIT(tickets.payAmount(ticket.order->id, u"cash"_s, 20));
        QVERIFY(!ticket.order);
    }

    void reportsKeepTheServersOrder()
    {
        Flow f;
        const TableReport report = VELNORA_AWAIT(f.tickets().report(u"custom"_s, u"2026-07-01"_s, u"2026-07-31"_s));
        QCOMPARE(report.range.startDate, u"2026-07-01"_s);
        QStringList titles;
        for (const ReportQuickSummary &summary : report.quickSummaries)
            titles << summary.title;
        QCOMPARE(titles, (QStringList{u"Bugün"_s, u"Dün"_s, u"Bu Hafta"_s, u"Bu Ay"_s}));
        // The fixed periods need no dates, whereas the custom one without them is refused with
        // 422.
        for (const char *period : {"today", "yesterday", "last_7", "last_30", "this_month", "last_month", "this_year"})
            QVERIFY(!awaitResult(f.tickets().report(QString::fromLatin1(period))).error);
        QCOMPARE(failureStatus(f.tickets().report(u"custom"_s)), std::optional<int>(422));
        // Offline, the report of the same period comes from the read cache in the same order.
        f.stopServer();
        // The dates must be the same as before, because the cache is looked up by the full request
        // query. Comparing the whole report also covers the order of its lists.
        const TableReport cached = VELNORA_AWAIT(f.tickets().report(u"custom"_s, u"2026-07-01"_s, u"2026-07-31"_s));
        QCOMPARE(cached, report);
    }

    void theDashboardShowsBothPages()
    {
        TestEnvironment env;
        ConnectionAvailability::instance().reset();
        standin::StandinServer server;
        standin::registerSampleApi(server);
        QVERIFY(server.start() != 0);
        LocalDatabase database(env.root() + u"/velnora_offline.db"_s);
        {
            TokenStorage tokens;
            awaitResult(tokens.deleteToken());
        }
        CompositionSettings settings = standinComposition(database, server.baseUrl());
        auto services = VELNORA_AWAIT(createApplication(settings));
        VelnoraApp app(std::move(services));
        auto *dashboard = signInToDashboard(app, standin::sampleAccounts().at(0));
        QVERIFY(dashboard);

        // The table overview is where the dashboard opens after sign-in, so no navigation is
        // needed first.
        QTRY_VERIFY(qobject_cast<TableManagementPage *>(dashboard->currentPage()));
        // The current page is asked for again on each try, so a page replaced while loading does
        // no harm.
        QTRY_COMPARE(cardText(*dashboard->currentPage(), u"İÇ-2"_s, "totalText"), u"800,00 TL"_s);
        QVERIFY(!saveScreenshot(app, 1300, u"dashboard_tables_1300_light"_s).isEmpty());

        dashboard->currentPage()->findChild<QPushButton *>(u"manageTablesButton"_s)->click();
        QTRY_VERIFY(qobject_cast<ManagedTablesPage *>(dashboard->currentPage()));
        auto *managed = qobject_cast<ManagedTablesPage *>(dashboard->currentPage());
        // The seven tables must be there before the search is set, so that the later count is
        // taken from a full list.
        QTRY_COMPARE(managed->tables().size(), 7);
        managed->findChild<QLineEdit *>(u"managedTableSearchField"_s)->setText(u"dolu"_s);
        // The theme changes in place: the same page with its search.
        dashboard->findChild<QToolButton *>(u"themeToggleButton"_s)->click();
        QTRY_VERIFY(dashboard->isDarkMode());
        QCOMPARE(dashboard->currentPage(), managed);
        // "dolu" means occupied. Two of the seven tables match, and they are still the filtered
        // ones after the theme change, so the search text was kept.
        QCOMPARE(managed->filteredTables().size(), 2);
        QVERIFY(!saveScreenshot(app, 1300, u"dashboard_managed_tables_1300_dark"_s).isEmpty());

        // A row's "Adisyon" opens the table through the dashboard.
        managed->findChild<DataTable *>(u"managedTablesDataTable"_s)
            ->cellWidget(0, 4)
            ->findChildren<QPushButton *>(QRegularExpression(u"^managedTableTicket-"_s))
            .first()
            ->click();
        // The click reaches the dashboard's navigation state, whose location now names a table.
        QTRY_VERIFY(dashboard->state().location().table.has_value());

        VELNORA_AWAIT(app.authController().logout());
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signIn);
        // Leaves the shared connection state as a later test in the same process expects it.
        ConnectionAvailability::instance().reset();
    }
};

VELNORA_TEST_MAIN(TestTablesFlow)
#include "tst_tables_flow.moc"
