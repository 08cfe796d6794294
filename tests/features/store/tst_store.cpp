/*
 * Checks the store management feature at three levels: the JSON model and static helpers on their
 * own, the controller and page over an in-memory repository, and the whole stack over a local test
 * server. FakeStoreRepository answers after a short timer, so a test can inspect the state while a
 * call is in flight; StoreFlow signs in first and sends real requests that the server logs. In the
 * controller and page tests, data goes from repository to StoreController to StoreManagementPage,
 * and PageWindow finds the resulting widgets by object name. Repositories are declared before the
 * controllers that refer to them, and the usual order is to load the controller, then build the
 * page.
 */
#include "standin_panel.h"
#include "auth_flow_fixture.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/network/api_connection_controller.h"
#include "core/widgets/network_image.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/domain/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/integrations/presentation/integrations_controller.h"
#include "features/integrations/presentation/integrations_page.h"
#include "screenshot.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/store/data/remote_store_repository.h"
#include "features/store/data/store_api_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/store/presentation/store_controller.h"
#include "features/store/presentation/store_management_page.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// A repository whose answers come after a real suspension.
class FakeStoreRepository : public StoreRepository {
public:
    // Read when list() resumes, not when it is called, so a test can swap the rows between loads.
    // updateStatus() doesn't write here.
    QList<StorePlatform> stores;
    // Stays in force for every later call until reset, and wins over failPlain when both are set.
    std::optional<ApiException> failWith;
    // Makes calls fail with a JsonFormatError, which carries no text meant for the user; the
    // controller is expected to show its own fixed message instead.
    bool failPlain = false;
    // Counted on entry, before the pause and the failure checks, so failed calls count too. A
    // change the controller refuses by itself never gets this far.
    int updates = 0;

    // Suspends first and looks at the failure switches afterwards, so the outcome is settled when
    // the timer fires. The rows are copied because moving them out would leave the next load with
    // an empty list.
    QCoro::Task<QList<StorePlatform>> list() override
    {
        co_await pause();
        if (failWith)
            throw *failWith;
        if (failPlain)
            throw JsonFormatError("bad shape");
        QList<StorePlatform> copy = stores; // QCoro moves from a returned lvalue
        co_return copy;
    }
    // Builds the answer from the arguments alone and ignores the stored rows: the name is the same
    // for any id, and code and restaurant keep their defaults. Any status but CLOSED counts as
    // open, so BUSY gives a store that is both open and busy.
    QCoro::Task<StorePlatform> updateStatus(int storeId, QString status, std::optional<int> minutes) override
    {
        ++updates;
        co_await pause();
        if (failWith)
            throw *failWith;
        if (failPlain)
            throw JsonFormatError("bad shape");
        StorePlatform store;
        store.id = storeId;
        store.name = QStringLiteral("Getir");
        store.isOpen = status != QLatin1String("CLOSED");
        store.isBusy = status == QLatin1String("BUSY");
        store.busyMinutes = minutes;
        co_return store;
    }

private:
    // Without a real suspension the calls would finish before returning their task, and tests that
    // look at a running load or update would have nothing to observe. The timer lives in the
    // coroutine frame, so it outlasts the 5 ms wait.
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await timer;
    }
};

// A minimal row for controller tests; all fields besides id and name keep the defaults of
// StorePlatform.
StorePlatform store(int id, const QString &name)
{
    StorePlatform value;
    value.id = id;
    value.name = name;
    return value;
}

// Signed in over the stand-in with the store feature on top.
struct StoreFlow : AuthFlow {
    // The AuthFlow base is complete before the members are built, so its client and repository can
    // be used here. The repository member of this struct hides the inherited one, hence the
    // qualified name. The login is awaited so that a test starts signed in.
    StoreFlow() : api(*client), repository(api, *AuthFlow::repository)
    {
        VELNORA_AWAIT(AuthFlow::repository->login(ayse().email, ayse().password, true));
    }

    // Has to stay above repository: members are built in declaration order, and repository is
    // constructed from api.
    StoreApiService api;
    RemoteStoreRepository repository;
};

// Returns a pointer to a list element, or null when no store has the code. Tests that compare a
// row before and after a change copy the value first, and look the row up again after an update
// rather than reuse an old pointer.
const StorePlatform *byCode(const StoreController &controller, const QString &code)
{
    for (const StorePlatform &each : controller.platforms()) {
        if (each.code == code)
            return &each;
    }
    return nullptr;
}

// Busy and minutes are separate on purpose: a store can be busy with no minutes given, which the
// page and the sort order treat differently from a timed one.
StorePlatform sample(int id, const QString &code, const QString &name, const QString &restaurant, bool open,
                     bool busy = false, std::optional<int> minutes = std::nullopt)
{
    StorePlatform value;
    value.id = id;
    value.code = code;
    value.name = name;
    value.restaurant = restaurant;
    value.isOpen = open;
    value.isBusy = busy;
    value.busyMinutes = minutes;
    return value;
}

// One row for each case the page tells apart: open (1), busy for 30 minutes (2), closed (3), busy
// without minutes (4) and busy for 120 minutes (5). The small first letter of row 3 matters to the
// name sort. Expected ids, counts and footers in the tests depend on this list.
QList<StorePlatform> sampleStores()
{
    return {sample(1, u"trendyol"_s, u"Trendyol Go"_s, u"Lezzet Durağı Kadıköy"_s, true),
            sample(2, u"yemeksepeti"_s, u"Yemeksepeti"_s, u"Lezzet Durağı Moda"_s, true, true, 30),
            sample(3, u"getir"_s, u"getir"_s, u"Lezzet Durağı Kadıköy"_s, false),
            sample(4, u"migros"_s, u"Migros Yemek"_s, u"Lezzet Durağı Ataşehir"_s, true, true),
            sample(5, u"masa_qr"_s, u"Masa QR"_s, u"Lezzet Durağı Salon"_s, true, true, 120)};
}

// A window holding the page as the dashboard would.
struct PageWindow {
    // The page is a child of the window and is deleted with it; the controller is only borrowed
    // and must outlive this object. Events are processed once after show(), so that visibility and
    // layout are settled before a test looks at them.
    PageWindow(StoreController *controller, int width, bool dark = false) : palette(dark)
    {
        window.setObjectName(u"storeWindow"_s);
        window.setStyleSheet(u"#storeWindow { background: %1; }"_s.arg(palette.background().name()));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        page = new StoreManagementPage(palette, controller, &window);
        layout->addWidget(page);
        window.resize(width, 820);
        window.show();
        QCoreApplication::processEvents();
    }

    DataTable *table() const { return page->findChild<DataTable *>(u"storeManagementTable"_s); }
    // Column 2 is the actions column with the switch, the busy button and the badge. The lookup
    // passes the store's id, not its position on screen.
    QWidget *cell(int id) const { return table()->cellWidget(id, 2); }
    template <typename W>
    W *find(const QString &name) const
    {
        if (auto *inTable = table()->findChild<W *>(name))
            return inTable;
        return window.findChild<W *>(name);
    }
    QAbstractButton *toggle(int id) { return findIn<QAbstractButton>(id, u"storeStatusSwitch-"_s); }
    QPushButton *busyButton(int id) { return findIn<QPushButton>(id, u"busyStoreButton-"_s); }
    // Finds a row's widget in whichever layout is showing: prefix "storeStatusSwitch-" and id 2
    // give "storeStatusSwitch-2". With the mobile list hidden, only that store's actions cell is
    // searched, and a store without a cell gives null; otherwise the whole window is searched.
    template <typename W>
    W *findIn(int id, const QString &prefix)
    {
        const QString name = prefix + QString::number(id);
        if (!page->findChild<QWidget *>(u"storeManagementMobileList"_s)->isVisible())
            return cell(id) ? cell(id)->findChild<W *>(name) : nullptr;
        return window.findChild<W *>(name);
    }
    QString footer() const { return page->findChild<QLabel *>(u"storeFooterText"_s)->text(); }
    // Gives an empty string while no snack bar is shown, so QTRY_COMPARE can poll it until the
    // expected message arrives.
    QString snack() const
    {
        SnackBar *shown = SnackBar::shown(page);
        return shown ? shown->message() : QString();
    }

    PanelPalette palette;
    QWidget window;
    StoreManagementPage *page = nullptr;
};

// Returns the card of whatever overlay is on top, or null without one. It doesn't check which
// dialog that is; a test that cares compares the object name.
QWidget *busyDialog(QWidget &window)
{
    ModalOverlay *overlay = ModalOverlay::topmost(&window);
    return overlay ? overlay->card() : nullptr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once per row, reading the columns with QFETCH.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the widgets in all tests are built under the same
    // application theme.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void sortsAndSearches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QList<int>>("ids");
        // The name sort ignores case: by plain character codes the small "g" of row 3 would put it
        // last instead of first.
        QTest::newRow("by name") << QString() << 0 << true << QList<int>{3, 5, 4, 1, 2};
        // The leading spaces are part of the case: the search text has to be trimmed as well as
        // compared without case.
        QTest::newRow("capitals find small letters") << u"  GETIR"_s << 0 << true
                                                     << QList<int>{3};
        QTest::newRow("restaurant too") << u"moda"_s << 0 << true << QList<int>{2};
        QTest::newRow("nothing") << u"pizza"_s << 0 << true << QList<int>{};
        // Closed first, then the busy minutes as numbers: 30 before 120.
        QTest::newRow("actions ascending") << QString() << 2 << true << QList<int>{3, 1, 4, 2, 5};
        // Not the mirror image of the ascending row: 1 stands before 4 both ways. Both are open
        // without minutes, so they tie and keep their order in the list, while 5, 2 and 3 do
        // change ends.
        QTest::newRow("actions descending") << QString() << 2 << false << QList<int>{5, 2, 1, 4, 3};
    }
    void sortsAndSearches()
    {
        QFETCH(QString, search);
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QList<int>, ids);
        QList<int> shown;
        // shownRows() is static, so filtering and sorting are tested without a window or a
        // controller.
        for (const StorePlatform &each : StoreManagementPage::shownRows(sampleStores(), search, column, ascending))
            shown.append(each.id);
        QCOMPARE(shown, ids);
    }

    void showsTheRowsWithTheirBadgesAndFooter_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1300;
        QTest::newRow("narrow") << 650;
    }
    void showsTheRowsWithTheirBadgesAndFooter()
    {
        QFETCH(int, width);
        FakeStoreRepository repository;
        repository.stores = sampleStores();
        StoreController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, width);
        // The expectation follows the page's own limit, so the test adapts if that limit moves
        // between the two tested widths.
        const bool narrow = width < StoreManagementPage::narrowWidth;
        QCOMPARE(shown.page->findChild<QWidget *>(u"storeManagementMobileList"_s)->isVisible(), narrow);
        QCOMPARE(shown.table()->isVisible(), !narrow);
        // The two layouts use different labels for the same fact: a full sentence in the narrow
        // list, a short badge in the table.
        const QString busyName = narrow ? u"storeBusyLine-"_s : u"storeBusyBadge-"_s;
        // Busy with minutes: 2 and 5; busy without minutes (4) and open (1) show none.
        for (int id : {2, 5})
            QVERIFY2(shown.findIn<QLabel>(id, busyName), qPrintable(QString::number(id)));
        for (int id : {1, 3, 4})
            QVERIFY2(!shown.findIn<QLabel>(id, busyName), qPrintable(QString::number(id)));
        QCOMPARE(shown.findIn<QLabel>(2, busyName)->text(),
                 narrow ? u"Yoğunluk süresi: 30 dakika"_s : u"Yoğun · 30 dk"_s);
        QVERIFY(shown.toggle(1)->isChecked());
        QVERIFY(!shown.toggle(3)->isChecked());
        QCOMPARE(shown.page->findChild<QWidget *>(u"storeFooter"_s)->isVisible(), !narrow);
        // The rest reads the footer, the paging buttons and the table, which the narrow layout
        // hides.
        if (narrow)
            return;
        QCOMPARE(shown.footer(), u"Gösterilen 1 ile 5 · toplam 5 kayıt"_s);
        // All five rows fit on one page, so there is nowhere to go in either direction.
        QVERIFY(!shown.page->findChild<QPushButton *>(u"storePreviousPage"_s)->isEnabled());
        QVERIFY(!shown.page->findChild<QPushButton *>(u"storeNextPage"_s)->isEnabled());
        // The footer is compared right after setText() with no waiting, so the filter has to apply
        // synchronously.
        shown.page->findChild<QLineEdit *>(u"storeSearchField"_s)->setText(u"pizza"_s);
        QCOMPARE(shown.footer(), u"Kayıt bulunamadı"_s);
        QCOMPARE(shown.table()->rowCount(), 0);
        // Matches the restaurant of rows 1 and 3, with the capital Ö folded to the small one as
        // well.
        shown.page->findChild<QLineEdit *>(u"storeSearchField"_s)->setText(u"KÖY"_s);
        QCOMPARE(shown.footer(), u"Gösterilen 1 ile 2 · toplam 2 kayıt"_s);
    }

    // Covers both sides of the rule: with no rows a failed load replaces the table with the error
    // view, but once rows exist a failed load leaves them on screen.
    void anErrorWithoutRowsOffersARetry()
    {
        FakeStoreRepository repository;
        repository.failWith = ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
        StoreController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300);
        auto *error = shown.page->findChild<ErrorRetryView *>();
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->text(), u"Sunucuya ulaşılamadı."_s);
        QVERIFY(!shown.table()->isVisible());

        // Cleared before the click, because the fake repository would otherwise fail the retry
        // too.
        repository.failWith.reset();
        repository.stores = sampleStores();
        error->retryButton()->click();
        // The retry starts an asynchronous load, so the table has to be polled for.
        QTRY_VERIFY(shown.table()->isVisible());
        QCOMPARE(shown.table()->rowCount(), 5);
        // A failed reload keeps the rows.
        repository.failWith = ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
        awaitResult(controller.load());
        QVERIFY(shown.table()->isVisible());
        // The same view is checked again after the retry: the page hides it rather than deleting
        // it, and this pointer relies on that.
        QVERIFY(!error->isVisible());
    }

    void anUpdatingRowIsDisabledAlone()
    {
        FakeStoreRepository repository;
        repository.stores = sampleStores();
        StoreController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300);
        // A QCoro task starts running at the call, so the change has already reached the fake's
        // pause when the task is returned. Row 1 can therefore be checked as busy updating before
        // anything is awaited.
        auto change = controller.updateStatus(1, StoreApiService::statusClosed);
        QVERIFY(!shown.toggle(1)->isEnabled());
        QVERIFY(!shown.busyButton(1)->isEnabled());
        QVERIFY(shown.toggle(2)->isEnabled());
        QVERIFY(shown.busyButton(2)->isEnabled());
        // The change must finish before the controller and the repository leave scope. Tasks can't
        // be copied, so it is moved in.
        awaitResult(std::move(change));
        QVERIFY(shown.toggle(1)->isEnabled());
    }

    void theBusyDialogChecksItsMinutes_data()
    {
        QTest::addColumn<std::optional<int>>("start");
        QTest::addColumn<QString>("chip");   // empty: none tapped
        QTest::addColumn<QString>("typed");  // null: nothing typed
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("enabled");
        // A store without minutes opens the dialog at 15, and that preset is already chosen.
        QTest::newRow("no minutes: 15") << std::optional<int>() << QString() << QString() << 15 << true;
        QTest::newRow("the store's minutes") << std::optional<int>(45) << QString() << QString() << 45 << true;
        // The accepted range ends at 240, while 0 and 241 turn the confirm button off. The number
        // still reaches the chosen value in those cases; only the button guards it.
        QTest::newRow("0") << std::optional<int>() << QString() << u"0"_s << 0 << false;
        QTest::newRow("241") << std::optional<int>() << QString() << u"241"_s << 241 << false;
        QTest::newRow("240") << std::optional<int>() << QString() << u"240"_s << 240 << true;
        // Text that is no number leaves the last good value: 20 from the preset stays chosen and
        // can still be confirmed.
        QTest::newRow("letters after 20") << std::optional<int>() << u"busyPreset-20"_s << u"2x"_s << 20 << true;
    }
    void theBusyDialogChecksItsMinutes()
    {
        QFETCH(std::optional<int>, start);
        QFETCH(QString, chip);
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        QFETCH(bool, enabled);
        QWidget window;
        window.resize(900, 700);
        window.show();
        // Shared with the dialog, which writes the current minutes into it. It starts at 0, so
        // reading 15 or 45 without any input shows that the dialog stores its opening value too.
        auto chosen = std::make_shared<int>(0);
        StorePlatform store = sample(2, u"yemeksepeti"_s, u"Yemeksepeti"_s, u"Lezzet Durağı Moda"_s, true, true, start);
        // A QPointer, since the overlay may be deleted once it is answered; it then turns null
        // instead of dangling.
        QPointer<ModalOverlay> overlay = StoreManagementPage::openBusyDialog(&window, store, PanelPalette(false), chosen);
        QWidget *card = overlay->card();
        auto *field = card->findChild<QLineEdit *>(u"customBusyMinutesField"_s);
        auto *confirm = card->findChild<QPushButton *>(u"confirmBusyStoreButton"_s);
        QCOMPARE(field->text(), QString::number(start.value_or(15)));
        QCOMPARE(card->findChild<QPushButton *>(u"busyPreset-15"_s)->isChecked(), !start);
        if (!chip.isEmpty()) {
            card->findChild<QPushButton *>(chip)->click();
            // The part after the dash is the number: "busyPreset-20" gives "20".
            QCOMPARE(field->text(), chip.section(u'-', 1));
            QVERIFY(card->findChild<QPushButton *>(chip)->isChecked());
        }
        // Tests for null rather than empty, because null is this table's mark for leaving the
        // field alone.
        if (!typed.isNull())
            field->setText(typed);
        QCOMPARE(*chosen, minutes);
        QCOMPARE(confirm->isEnabled(), enabled);
        // click() does nothing on a disabled button, so the same line covers the refused values:
        // those must leave the overlay unanswered.
        confirm->click();
        QCOMPARE(overlay && overlay->isAnswered() ? overlay->givenAnswer() : ModalOverlay::Answer(),
                 enabled ? ModalOverlay::Answer(true) : ModalOverlay::Answer());
        // Refused rows leave the dialog open; it is ended without an answer before the window goes
        // away.
        if (overlay && !overlay->isAnswered())
            overlay->finish(std::nullopt);
    }

    // The page over the stand-in: the switch, the busy dialog and a refusal.
    void switchesAndSetsBusyFromThePage()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300);
        // The id is assigned by the server's data, so it is looked up by code instead of being
        // written into the test.
        const int id = byCode(controller, u"trendyol"_s)->id;
        const QString path = u"stores/%1/status"_s.arg(id);

        // Two quick toggles send one request.
        shown.toggle(id)->click();
        // Comes while the first change is still running, when the row is disabled and the
        // controller refuses a second change.
        shown.toggle(id)->click();
        QTRY_COMPARE(shown.snack(), u"Trendyol Go kapatıldı."_s);
        QCOMPARE(flow.server.requestsTo(path).size(), 1);
        QCOMPARE(flow.server.requestsTo(path).at(0).body, QByteArray(R"({"status":"CLOSED"})"));
        QVERIFY(!shown.toggle(id)->isChecked());
        QCOMPARE(shown.page->findChild<QLabel *>(u"storeStatusText-"_s + QString::number(id))->text(), u"Kapalı"_s);

        // The second request to this path; the busy change below is therefore the third, at index
        // 2.
        shown.toggle(id)->click();
        QTRY_COMPARE(shown.snack(), u"Trendyol Go açıldı."_s);

        shown.busyButton(id)->click();
        QTRY_VERIFY(busyDialog(shown.window));
        QWidget *card = busyDialog(shown.window);
        QCOMPARE(card->objectName(), u"busyStoreDialog"_s);
        card->findChild<QPushButton *>(u"busyPreset-20"_s)->click();
        card->findChild<QPushButton *>(u"confirmBusyStoreButton"_s)->click();
        // Confirming only starts the request, so its arrival at the server is polled for.
        QTRY_COMPARE(flow.server.requestsTo(path).size(), 3);
        QCOMPARE(flow.server.requestsTo(path).at(2).body, QByteArray(R"({"status":"BUSY","busy_minutes":20})"));
        // The busy snack bar waits behind the shown one.
        QTRY_COMPARE(shown.snack(), u"Trendyol Go 20 dakika boyunca yoğun olarak işaretlendi."_s);
        QTRY_VERIFY(shown.findIn<QLabel>(id, u"storeBusyBadge-"_s));
        QCOMPARE(shown.findIn<QLabel>(id, u"storeBusyBadge-"_s)->text(), u"Yoğun · 20 dk"_s);

        // A refused change keeps the row and shows the server's message.
        flow.server.answerWith(path, 422, R"({"success":false,"message":"Platform şu an yanıt vermiyor."})");
        // A copy, not the pointer, so that the comparison below is against the values from before
        // the attempt.
        const StorePlatform before = *byCode(controller, u"trendyol"_s);
        shown.toggle(id)->click();
        QTRY_COMPARE(shown.snack(), u"Platform şu an yanıt vermiyor."_s);
        QCOMPARE(*byCode(controller, u"trendyol"_s), before);
        // The store is still open, busy or not, so after the refusal the switch has to stand at on
        // again, in line with the unchanged row.
        QVERIFY(shown.toggle(id)->isChecked());
    }

    // The composition's repositories reach the dashboard's controllers and pages; the pages
    // recolour in place.
    void theDashboardShowsBothPages()
    {
        // Builds the application through createApplication() rather than from single parts, so
        // this also tests the wiring between the services and the dashboard.
        TestEnvironment env;
        // The instance is shared by the whole process, and a connection state left by an earlier
        // test would carry over.
        ConnectionAvailability::instance().reset();
        standin::StandinServer server;
        standin::registerSampleApi(server);
        QVERIFY(server.start() != 0);
        LocalDatabase database(env.root() + u"/velnora_offline.db"_s);
        {
            // The test signs in through the application, so no token of an earlier login may
            // remain. The block ends the TokenStorage object before the application is composed.
            TokenStorage tokens;
            awaitResult(tokens.deleteToken());
        }
        CompositionSettings settings;
        // Only a pointer is handed over. The database is declared before the application and so is
        // destroyed after it.
        settings.database = &database;
        settings.apiBaseUri = QUrl(server.baseUrl());
        // Reports the internet as reachable at once, which keeps the result independent of the
        // machine's own network.
        settings.internetProbe = []() -> QCoro::Task<bool> { co_return true; };
        settings.apiTiming = AuthFlow::fastTiming();
        auto services = VELNORA_AWAIT(createApplication(settings));
        VelnoraApp app(std::move(services));
        auto *dashboard = signInToDashboard(app, standin::sampleAccounts().at(0));
        QVERIFY(dashboard);
        // Nothing here calls load(): after sign-in both lists have to fill by themselves.
        QTRY_COMPARE(dashboard->state().storeController()->platforms().size(), 5);
        QTRY_COMPARE(dashboard->state().integrationsController()->items().size(), 5);

        dashboard->state().handleNavigation(DashboardTitles::stores);
        QTRY_VERIFY(qobject_cast<StoreManagementPage *>(dashboard->currentPage()));
        // Remembers this very page, to prove that the theme change recolours it instead of
        // building a new one.
        QPointer<QWidget> stores = dashboard->currentPage();
        auto *search = stores->findChild<QLineEdit *>(u"storeSearchField"_s);
        search->setText(u"moda"_s);
        app.findChild<QAbstractButton *>(u"themeToggleButton"_s)->click();
        QTRY_VERIFY(dashboard->isDarkMode());
        // Gives work queued by the theme change a chance to run before the page's identity is
        // checked.
        QCoreApplication::processEvents();
        // Has to come before search is used: a failed comparison leaves the test, so the field of
        // a replaced page is not touched.
        QCOMPARE(dashboard->currentPage(), stores.data());
        QCOMPARE(search->text(), u"moda"_s);
        QCOMPARE(stores->findChild<DataTable *>()->panelPalette(), PanelPalette(true));
        // One row of five shows that the filter itself survived, not just the text in the field.
        QCOMPARE(stores->findChild<QLabel *>(u"storeFooterText"_s)->text(), u"Gösterilen 1 ile 1 · toplam 1 kayıt"_s);

        dashboard->state().handleNavigation(DashboardTitles::integrations);
        QTRY_VERIFY(qobject_cast<IntegrationsPage *>(dashboard->currentPage()));
        // The id is kept as a number because it stays the same when the page's widgets are
        // replaced.
        const int trendyol = dashboard->state().integrationsController()->items().at(0).id;
        QTRY_VERIFY(dashboard->currentPage()->findChild<QWidget *>(u"integrationLogo-"_s + QString::number(trendyol)));
        // The page is rebuilt when the navigation's refresh ends: the logo is looked up each time.
        auto logo = [&]() -> NetworkImage * {
            QWidget *box = dashboard->currentPage()->findChild<QWidget *>(u"integrationLogo-"_s + QString::number(trendyol));
            return box ? box->findChild<NetworkImage *>() : nullptr;
        };
        // The null check comes first since the page may be between two builds, and the picture
        // loads asynchronously; polling covers both.
        QTRY_VERIFY(logo() && logo()->state() == NetworkImage::State::loaded);
        // The address has to point at the local server, so the picture is loaded from there.
        QCOMPARE(logo()->url().toString(), server.origin() + u"/velnora/cdn/uploads/platforms/trendyol.png"_s);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1300 light") << 1300 << false;
        QTest::newRow("1300 dark") << 1300 << true;
        QTest::newRow("650 light") << 650 << false;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeStoreRepository repository;
        repository.stores = sampleStores();
        StoreController controller(repository);
        awaitResult(controller.load());
        // The window is built in the opposite theme on purpose, so anything the recolouring misses
        // shows up in the picture.
        PageWindow shown(&controller, width, !dark);
        shown.page->setPanelPalette(PanelPalette(dark)); // recoloured in place
        // The window's background belongs to PageWindow, not to the page, so setPanelPalette()
        // doesn't reach it.
        shown.window.setStyleSheet(u"#storeWindow { background: %1; }"_s.arg(PanelPalette(dark).background().name()));
        const QString suffix = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        QVERIFY(!saveScreenshot(shown.window, width, u"store_page_"_s + suffix).isEmpty());
        // The dialog is pictured in the light rows only.
        if (dark)
            return;
        shown.busyButton(2)->click();
        QTRY_VERIFY(busyDialog(shown.window));
        QVERIFY(!saveScreenshot(shown.window, width, u"store_busy_dialog_"_s + suffix).isEmpty());
        // Closes the overlay while its window still exists.
        ModalOverlay::closeTopmost(&shown.window);
    }

    // Shows how forgiving the parser is: numbers and flags may come as text and missing fields get
    // defaults, but a name or busy_until of the wrong type rejects the whole store.
    void readsAStore_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isOpen");
        QTest::addColumn<int>("minutes"); // -1: none

        QTest::newRow("full") << QByteArray(R"({"id":3,"code":"getir","name":"Getir","is_open":true,"busy_minutes":20})")
                              << true << 3 << QStringLiteral("Getir") << true << 20;
        // The id "15" is read from text, the missing name becomes "Platform", and the number 1
        // counts as open.
        QTest::newRow("no name, open as 1") << QByteArray(R"({"id":"15","is_open":1})") << true << 15
                                            << QStringLiteral("Platform") << true << -1;
        QTest::newRow("open as text 1") << QByteArray(R"({"is_open":"1"})") << true << 0 << QStringLiteral("Platform")
                                        << true << -1;
        QTest::newRow("open as TRUE") << QByteArray(R"({"is_open":"TRUE"})") << true << 0
                                      << QStringLiteral("Platform") << true << -1;
        // Only some texts mean open: "1" and "TRUE" do, "yes" doesn't and gives closed without an
        // error.
        QTest::newRow("open as yes") << QByteArray(R"({"is_open":"yes"})") << true << 0 << QStringLiteral("Platform")
                                     << false << -1;
        QTest::newRow("minutes as text") << QByteArray(R"({"busy_minutes":"15"})") << true << 0
                                         << QStringLiteral("Platform") << false << 15;
        // Unreadable minutes become 0, while null gives no value at all; the two must stay
        // distinct.
        QTest::newRow("minutes as letters") << QByteArray(R"({"busy_minutes":"x"})") << true << 0
                                            << QStringLiteral("Platform") << false << 0;
        QTest::newRow("minutes null") << QByteArray(R"({"is_busy":true,"busy_minutes":null})") << true << 0
                                      << QStringLiteral("Platform") << false << -1;
        QTest::newRow("name as number") << QByteArray(R"({"name":5})") << false << 0 << QString() << false << -1;
        QTest::newRow("busy_until as number") << QByteArray(R"({"busy_until":5})") << false << 0 << QString() << false
                                              << -1;
    }
    void readsAStore()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        std::optional<StorePlatform> read;
        try {
            // Only JsonFormatError counts as a rejection and leaves read empty; any other
            // exception would fail the test.
            read = StorePlatform::fromJson(QJsonDocument::fromJson(json).object());
        } catch (const JsonFormatError &) {
        }
        QCOMPARE(read.has_value(), valid);
        if (!valid)
            return;
        // Fetched only for valid rows, since the rejected ones fill these columns with
        // placeholders.
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, isOpen);
        QFETCH(int, minutes);
        QCOMPARE(read->id, id);
        QCOMPARE(read->name, name);
        QCOMPARE(read->isOpen, isOpen);
        QCOMPARE(read->busyMinutes, minutes < 0 ? std::nullopt : std::optional<int>(minutes));
    }

    void aFailedLoadKeepsTheRows_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("api") << true << QStringLiteral("Sunucuya ulaşılamadı.");
        // The exception's own text, "bad shape", must not reach the user; the controller shows its
        // fixed message.
        QTest::newRow("shape") << false << StoreController::loadFailedText;
    }
    void aFailedLoadKeepsTheRows()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        FakeStoreRepository repository;
        repository.stores = {store(1, QStringLiteral("Getir"))};
        StoreController controller(repository);
        // The first load must succeed, as otherwise there would be no rows for the failed one to
        // keep.
        QVERIFY(awaitResult(controller.load()).value);
        QCOMPARE(controller.platforms().size(), 1);
        QVERIFY(!controller.errorMessage());

        if (apiError)
            repository.failWith = ApiException(message, 503);
        else
            repository.failPlain = true;
        // The failure ends up in errorMessage() while the old rows stay, and the loading flag has
        // to be cleared on this path too.
        awaitResult(controller.load());
        QCOMPARE(controller.platforms().size(), 1);
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        QVERIFY(!controller.isLoading());
    }

    void aSecondChangeOfOneStoreIsRefused()
    {
        FakeStoreRepository repository;
        repository.stores = {store(1, QStringLiteral("Getir")), store(2, QStringLiteral("Yemeksepeti"))};
        StoreController controller(repository);
        awaitResult(controller.load());

        // Left running on purpose: the update is waiting in the fake's pause while the next lines
        // probe the controller. The guard is per store, so store 2 is not affected.
        auto first = controller.updateStatus(1, StoreApiService::statusOpen);
        QVERIFY(controller.isUpdating(1));
        QVERIFY(!controller.isUpdating(2));
        // The refusal is a plain false from the controller, and updates staying at 1 below proves
        // that the repository was not asked.
        QCOMPARE(*awaitResult(controller.updateStatus(1, StoreApiService::statusClosed)).value, false);
        QCOMPARE(*awaitResult(std::move(first)).value, true);
        QCOMPARE(repository.updates, 1);
        QVERIFY(!controller.isUpdating(1));
        QVERIFY(controller.platforms().at(0).isOpen);
        // The fake answers with the same name for any id, so this row keeping its own name shows
        // that only the changed store was replaced.
        QCOMPARE(controller.platforms().at(1).name, QStringLiteral("Yemeksepeti"));
    }

    void aFailedChangeKeepsTheRow_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("api") << true << QStringLiteral("Mağaza bulunamadı.");
        QTest::newRow("shape") << false << StoreController::updateFailedText;
    }
    void aFailedChangeKeepsTheRow()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        FakeStoreRepository repository;
        StorePlatform open = store(1, QStringLiteral("Getir"));
        // The attempted change is a close, so a row wrongly altered by it would differ from this
        // open one.
        open.isOpen = true;
        repository.stores = {open};
        StoreController controller(repository);
        awaitResult(controller.load());
        if (apiError)
            repository.failWith = ApiException(message, 404);
        else
            repository.failPlain = true;
        QCOMPARE(*awaitResult(controller.updateStatus(1, StoreApiService::statusClosed)).value, false);
        QCOMPARE(controller.platforms(), QList<StorePlatform>{open});
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        QVERIFY(!controller.isUpdating(1));
    }

    void aDisposedControllerIgnoresLateAnswers()
    {
        FakeStoreRepository repository;
        repository.stores = {store(1, QStringLiteral("Getir"))};
        auto controller = std::make_unique<StoreController>(repository);
        auto load = controller->load();
        // Created after load() has begun, so a notification sent at the start of loading is not
        // counted; only late ones are.
        QSignalSpy changes(controller.get(), &ChangeNotifier::changed);
        controller->dispose();
        // The load still has to run to its end, as its coroutine uses the repository. Disposing
        // must silence the result, not destroy the controller, which is read afterwards.
        awaitResult(std::move(load));
        QCOMPARE(changes.size(), 0);
        QVERIFY(controller->platforms().isEmpty());
    }

    // Over the stand-in with the real client and database.
    void closesOpensAndSetsBusy()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        awaitResult(controller.load());
        QCOMPARE(controller.platforms().size(), 5);
        const StorePlatform *yemeksepeti = byCode(controller, QStringLiteral("yemeksepeti"));
        // The server's data holds both kinds of busy store, with and without minutes, and the
        // difference has to survive the trip through JSON.
        QVERIFY(yemeksepeti && yemeksepeti->isBusy && yemeksepeti->busyMinutes == 30);
        const StorePlatform *migros = byCode(controller, QStringLiteral("migros"));
        QVERIFY(migros && migros->isBusy && !migros->busyMinutes);
        QCOMPARE(byCode(controller, QStringLiteral("trendyol"))->restaurant, QStringLiteral("Lezzet Durağı Kadıköy"));

        const int id = byCode(controller, QStringLiteral("trendyol"))->id;
        const QString path = QStringLiteral("stores/%1/status").arg(id);
        QVERIFY(*awaitResult(controller.updateStatus(id, StoreApiService::statusClosed)).value);
        QVERIFY(!byCode(controller, QStringLiteral("trendyol"))->isOpen);
        QVERIFY(*awaitResult(controller.updateStatus(id, StoreApiService::statusOpen)).value);
        QVERIFY(*awaitResult(controller.updateStatus(id, StoreApiService::statusBusy, 20)).value);
        // Looked up anew, because each successful change puts fresh data in the list.
        const StorePlatform *busy = byCode(controller, QStringLiteral("trendyol"));
        QVERIFY(busy->isBusy);
        QCOMPARE(busy->busyMinutes, std::optional<int>(20));

        const QList<standin::LoggedRequest> sent = flow.server.requestsTo(path);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).method, QByteArray("PUT"));
        // busy_minutes is left out of the body unless minutes were passed; only the third change
        // has them.
        QCOMPARE(sent.at(0).body, QByteArray(R"({"status":"CLOSED"})"));
        QCOMPARE(sent.at(1).body, QByteArray(R"({"status":"OPEN"})"));
        QCOMPARE(sent.at(2).body, QByteArray(R"({"status":"BUSY","busy_minutes":20})"));
    }

    void aRefusedChangeKeepsTheServersMessage()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        awaitResult(controller.load());
        // Copied so that the row can be compared after the refused change.
        const StorePlatform before = *byCode(controller, QStringLiteral("getir"));
        // 241 is one above the upper limit named in the expected message.
        QVERIFY(!*awaitResult(controller.updateStatus(before.id, StoreApiService::statusBusy, 241)).value);
        QCOMPARE(*byCode(controller, QStringLiteral("getir")), before);
        QCOMPARE(controller.errorMessage().value_or(QString()),
                 QStringLiteral("Yoğunluk süresi 1 ile 240 dakika arasında olmalıdır."));
    }

    void theListComesFromTheReadCacheWhenTheServerIsGone()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        // This successful load fills the cache that the second controller depends on.
        awaitResult(controller.load());
        const QList<StorePlatform> online = controller.platforms();
        QCOMPARE(online.size(), 5);
        flow.stopServer();
        // A new controller has no rows of its own, so whatever it shows must come through the
        // repository, not from rows kept by the first one.
        StoreController offline(flow.repository);
        awaitResult(offline.load());
        QCOMPARE(offline.platforms(), online);
        // Rows from the cache count as a normal answer, with no error shown beside them.
        QVERIFY(!offline.errorMessage());
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp file,
// and it must come after the class.
VELNORA_TEST_MAIN(TestStore)
#include "tst_store.moc"
