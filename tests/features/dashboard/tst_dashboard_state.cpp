/*
 * Runs DashboardState against fakes that share one call log, and checks what it starts, loads,
 * disposes and shows. A test builds a Fixture, sets up the fakes, calls start, triggers something
 * and then compares the log, the signals and the location. The order matters: flags and gates that
 * shape the start must be set before it, and events have to be processed before asynchronous
 * results are read. Closed gates hold an operation midway, so a test can act or look while it is
 * still running. Data functions supply the rows for the test of the same name.
 */
#include "dashboard_fakes.h"

#include "await_result.h"
#include "features/dashboard/domain/dashboard_state.h"
#include "features/dashboard/presentation/dashboard_menu.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

namespace T = DashboardTitles;

// A started dashboard state over fakes.
struct Fixture {
    // Member order is a rule here: host and features are constructed with log, so it must come
    // first. Destruction runs backwards, so state goes first, while the fakes and the log that its
    // disposal writes to are still alive.
    CallLog log;
    FakeHost host{log};
    FakeFeatures features{log};
    std::unique_ptr<DashboardState> state;

    explicit Fixture(bool connected = false)
    {
        // Set before the state is constructed, so the state meets a host that is already connected
        // and no change has to be reported.
        host.connected = connected;
        state = std::make_unique<DashboardState>(host, features.make());
    }
    void start()
    {
        state->start();
        settle();
    }
    // Several passes are made because a finished step can queue the next one. A coroutine held by
    // a closed gate does not block this: the passes end and the run stays suspended.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Empties the log as it reads it, so the next comparison covers only the calls made from here
    // on.
    QStringList takeCalls()
    {
        QStringList calls = log.calls;
        log.calls.clear();
        return calls;
    }
};

// Test rows write an entry without a child as an empty string, while navigation takes an optional.
// This turns the empty string into nullopt, so "Masalar" with an empty child becomes the root
// place.
std::optional<QString> childOf(const QString &child)
{
    return child.isEmpty() ? std::nullopt : std::optional<QString>(child);
}

} // namespace

// Qt Test runs the private slots as tests. Each test that needs a dashboard makes its own Fixture,
// so no log, connection status or history passes from one test to another.
class TestDashboardState : public QObject {
    Q_OBJECT

private slots:
    void createsAndStartsInOrder()
    {
        Fixture f;
        f.start();
        // The whole list is compared, so an extra, missing or swapped call fails the test. The
        // host is offline here, which is why neither a synchronisation nor an offline preparation
        // appears.
        const QStringList expected = {
            u"create printer"_s,
            u"create active orders"_s, u"create past orders"_s, u"create returns"_s,
            u"load active orders"_s, u"load past orders"_s, u"load returns"_s,
            u"create stores"_s, u"load stores"_s, u"create integrations"_s, u"load integrations"_s,
            u"create order automation"_s,
            u"initialize printer"_s, u"initialize order automation"_s,
            u"create update controller"_s, u"check for update"_s, u"create update history"_s,
            u"listen to connection"_s,
            u"start diagnostics"_s, u"start probe"_s,
            u"create account"_s,
            u"create categories"_s, u"load categories"_s, u"create variants"_s, u"load variants"_s,
            u"create products"_s, u"load products"_s, u"create options"_s, u"load options"_s,
            u"create bulk prices"_s, u"load bulk prices"_s,
            u"create tables"_s, u"load tables"_s,
        };
        QCOMPARE(f.takeCalls(), expected);
        // The first place shown is the tables page without a child. It is not recorded as a move,
        // so there is nothing to go back to yet.
        QCOMPARE(f.state->location().item, T::tables);
        QVERIFY(f.state->location().isRoot());
        QVERIFY(f.state->history().isEmpty());
    }

    // The order automation starts beside the printer, whose list may take long; the periodic
    // probe waits for the incident service.
    void theAutomationStartsBesideThePrinterTheProbeAfterDiagnostics()
    {
        Fixture f;
        // Both gates close before the start, so the printer and the diagnostics hang at their
        // first step and the counts below show what does not wait for them.
        f.host.printerGate.close();
        f.host.diagnosticsGate.close();
        f.start();
        QCOMPARE(f.log.count(u"initialize order automation"_s), 1);
        QCOMPARE(f.log.count(u"start probe"_s), 0);
        f.host.printerGate.open();
        f.host.diagnosticsGate.open();
        Fixture::settle();
        // Still one after the printer finishes: its completion must not initialize the automation
        // a second time.
        QCOMPARE(f.log.count(u"initialize order automation"_s), 1);
        QVERIFY(f.log.indexOf(u"start diagnostics"_s) < f.log.indexOf(u"start probe"_s));
    }

    // A failed printer start leaves the order automation running; a failed incident service
    // start still lets the periodic probe begin, or the connection status would stay frozen.
    void failedFirstSteps()
    {
        Fixture f;
        f.host.failPrinter = true;
        f.host.failDiagnostics = true;
        f.start();
        Fixture::settle();
        QCOMPARE(f.log.count(u"initialize order automation"_s), 1);
        QCOMPARE(f.log.count(u"start probe"_s), 1);
        QVERIFY(f.log.indexOf(u"start diagnostics"_s) < f.log.indexOf(u"start probe"_s));
    }

    void disposalDuringStartStartsNothingMore()
    {
        Fixture f;
        f.host.printerGate.close();
        f.host.diagnosticsGate.close();
        // Leaves two starts suspended at their gates. Opening the gates after dispose resumes
        // them, and each must then notice the disposal before it goes on.
        f.start();
        f.state->dispose();
        f.host.printerGate.open();
        f.host.diagnosticsGate.open();
        Fixture::settle();
        QCOMPARE(f.log.count(u"initialize order automation"_s), 1); // at the start, not again
        QCOMPARE(f.log.count(u"start probe"_s), 0); // the probe a disposed dashboard stopped stays stopped
    }

    void disposesInOrder()
    {
        Fixture f;
        f.start();
        // Drops the calls of the start, so the comparison below holds disposal calls alone.
        f.takeCalls();
        f.state->dispose();
        // Update controller, probe, connection listener and diagnostics stop before the page
        // controllers go. The order automation goes before the order lists because its
        // onActiveOrdersChanged callback writes to them; disposed later, it could still reach a
        // list that is gone.
        const QStringList expected = {
            u"dispose update controller"_s,
            u"stop probe"_s, u"stop listening to connection"_s, u"stop diagnostics"_s,
            u"dispose account"_s, u"dispose categories"_s, u"dispose variants"_s, u"dispose products"_s,
            u"dispose options"_s, u"dispose bulk prices"_s, u"dispose tables"_s,
            u"dispose order automation"_s, u"dispose printer"_s,
            u"dispose active orders"_s, u"dispose past orders"_s, u"dispose returns"_s,
            u"dispose stores"_s, u"dispose integrations"_s,
        };
        QCOMPARE(f.takeCalls(), expected);
        f.state.reset(); // destruction does not dispose twice
        QVERIFY(f.log.calls.isEmpty());
    }

    void activeOrdersChangeReplacesTheListAndReloadsPastOrders()
    {
        Fixture f;
        f.start();
        f.takeCalls();
        // Plays the automation reporting a new list. The 2 in the expected entry is the size of
        // that list: active orders are replaced with what was handed over, while past orders are
        // loaded again.
        f.features.automation->actions.onActiveOrdersChanged(QList<OrderPreview>(2));
        QCOMPARE(f.takeCalls(), (QStringList{u"replace active orders 2"_s, u"load past orders"_s}));
        f.state->dispose();
        f.takeCalls();
        // The callback can still be called after disposal, so the state itself has to ignore it.
        f.features.automation->actions.onActiveOrdersChanged(QList<OrderPreview>(1));
        QVERIFY(f.log.calls.isEmpty()); // nothing reaches the disposed order lists
    }

    void prefetchesAfterTheFirstLoadOnlyWhenConnected_data()
    {
        QTest::addColumn<int>("statusWhileLoading"); // 0 offline, 1 reported connected, 2 connected, not reported
        QTest::addColumn<int>("prefetches");
        QTest::newRow("offline") << 0 << 0;
        QTest::newRow("reported connected") << 1 << 1;
        QTest::newRow("connected") << 2 << 1;
    }
    void prefetchesAfterTheFirstLoadOnlyWhenConnected()
    {
        QFETCH(int, statusWhileLoading);
        QFETCH(int, prefetches);
        Fixture f;
        // The tables controller is created during start, so its gate cannot be closed beforehand.
        // This flag makes the first load wait, and the gate is opened further down once the status
        // has changed.
        f.features.holdTablesLoad = true;
        f.start();
        // Status 1 goes through the notification and so also starts a synchronisation. Status 2
        // changes only the field, so no synchronisation runs and the prefetch can come only from
        // the tables load reading the status when it ends.
        if (statusWhileLoading == 1)
            f.host.setConnected(true);
        else if (statusWhileLoading == 2)
            f.host.connected = true;
        Fixture::settle();
        f.features.tablesController->gate.open();
        Fixture::settle();
        // For "reported connected" both the first load and the synchronisation could prefetch, yet
        // the count must be 1 and not 2.
        QCOMPARE(f.log.count(u"prepare offline data [3,7]"_s), prefetches);
        if (statusWhileLoading == 1) // the synchronisation's own prefetch, after its replay
            QVERIFY(f.log.indexOf(u"sync pending"_s) < f.log.indexOf(u"prepare offline data [3,7]"_s));
    }

    void startingWhileConnectedSynchronisesOnce()
    {
        // Connected from the beginning, so the synchronisation comes from the start itself and not
        // from a reported change.
        Fixture f(true);
        f.features.tickets.replayed = 2;
        QSignalSpy snacks(f.state.get(), &DashboardState::snackBarRequested);
        f.start();
        QCOMPARE(f.log.count(u"sync pending"_s), 1);
        QCOMPARE(f.log.count(u"prepare offline data [3,7]"_s), 1); // the tables chain leaves it to the sync
        // The queue is replayed before the tables are read again, so the reload includes the
        // replayed work, and the offline data is prepared from the reloaded tables.
        QVERIFY(f.log.indexOf(u"sync pending"_s) < f.log.indexOf(u"load tables force"_s));
        QVERIFY(f.log.indexOf(u"load tables force"_s) < f.log.indexOf(u"prepare offline data [3,7]"_s));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0][0].toString(), u"2 çevrimdışı işlem sunucuyla eşitlendi."_s);
        // The counter rises once for a run that replayed something, not once per operation: two
        // were replayed here and it stands at 1.
        QCOMPARE(f.state->pageRefreshCounter(), 1);
        // A later notification that stays connected starts nothing.
        f.host.setConnected(true);
        Fixture::settle();
        QCOMPARE(f.log.count(u"sync pending"_s), 1);
    }

    void changeToConnectedSynchronises_data()
    {
        QTest::addColumn<int>("replayed");
        // Also used: -2 for a refusal that carries neither a status nor the network flag, and a
        // positive number for the HTTP status of the answer.
        QTest::addColumn<int>("refusedStatus"); // 0: nothing refused; -1: network failure
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hidesCurrent");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("replayed") << 3 << 0 << u"3 çevrimdışı işlem sunucuyla eşitlendi."_s << true << true;
        // An empty queue still reloads the tables and prepares the offline data, but it shows no
        // message, since nothing was replayed.
        QTest::newRow("empty queue") << 0 << 0 << QString() << false << true;
        QTest::newRow("refused") << 0 << 409 << u"Senkronizasyon durdu: Adisyon kapalı."_s << false << false;
        QTest::newRow("refused without status") << 0 << -2 << u"Senkronizasyon durdu: Adisyon kapalı."_s << false
                                                << false;
        // A 503 and a network failure end the run without a message, unlike the 409 above, whose
        // reason is shown to the user. None of the stopped runs reloads the tables.
        QTest::newRow("server failure") << 0 << 503 << QString() << false << false;
        QTest::newRow("network failure") << 0 << -1 << QString() << false << false;
    }
    void changeToConnectedSynchronises()
    {
        QFETCH(int, replayed);
        QFETCH(int, refusedStatus);
        QFETCH(QString, message);
        QFETCH(bool, hidesCurrent);
        QFETCH(bool, reloads);
        Fixture f;
        f.features.tickets.replayed = replayed;
        // Turns the number into the failure the fake queue raises: -1 has no status but sets the
        // third argument, -2 has the text alone, and 409 or 503 is passed on as the status. With 0
        // the run succeeds.
        if (refusedStatus == -1)
            f.features.tickets.refuseWith = ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
        else if (refusedStatus == -2)
            f.features.tickets.refuseWith = ApiException(u"Adisyon kapalı."_s);
        else if (refusedStatus > 0)
            f.features.tickets.refuseWith = ApiException(u"Adisyon kapalı."_s, refusedStatus);
        f.start();
        f.takeCalls();
        QSignalSpy snacks(f.state.get(), &DashboardState::snackBarRequested);

        f.host.setConnected(true);
        Fixture::settle();

        QCOMPARE(f.log.count(u"sync pending"_s), 1);
        QCOMPARE(f.log.count(u"load tables force"_s), reloads ? 1 : 0);
        // The preparation follows the reload, so a run that stops early does neither.
        QCOMPARE(f.log.count(u"prepare offline data [3,7]"_s), reloads ? 1 : 0);
        QCOMPARE(snacks.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(snacks[0][0].toString(), message);
            // The second signal argument tells whether the bar now shown is replaced. It is true
            // for the success message and false for a stop message.
            QCOMPARE(snacks[0][1].toBool(), hidesCurrent);
        }
        // With 3 replayed the counter goes from 0 to 1. With an empty queue or a stopped run it
        // stays at 0, so pages keyed by it are not rebuilt.
        QCOMPARE(f.state->pageRefreshCounter(), replayed > 0 ? 1 : 0);
        QVERIFY(!f.state->isSyncingOffline());
    }

    // A close the server refused on a ticket left open is shown after whatever else the run
    // shows, also when a later row stopped the run: its row has left the queue.
    void refusedClosesAreShownHoweverTheRunEnds_data()
    {
        QTest::addColumn<int>("replayed");
        QTest::addColumn<int>("stopStatus"); // 0: the run ends normally; -2: refused without a status
        QTest::addColumn<QStringList>("messages");
        const QString refusedClose = u"Masa 3 kapatılamadı: Masada ödenmemiş tutar var."_s;
        QTest::newRow("run ends") << 2 << 0
                                  << QStringList{u"2 çevrimdışı işlem sunucuyla eşitlendi."_s, refusedClose};
        QTest::newRow("a later row refused")
            << 1 << 422 << QStringList{u"Senkronizasyon durdu: Ürün satışta değil."_s, refusedClose};
        QTest::newRow("a later row refused without status")
            << 1 << -2 << QStringList{u"Senkronizasyon durdu: Ürün satışta değil."_s, refusedClose};
        // The 503 itself is silent, so the refused close is the only message left, where the 422
        // row has two.
        QTest::newRow("a server failure after it") << 1 << 503 << QStringList{refusedClose};
    }
    void refusedClosesAreShownHoweverTheRunEnds()
    {
        QFETCH(int, replayed);
        QFETCH(int, stopStatus);
        QFETCH(QStringList, messages);
        Fixture f;
        f.features.tickets.replayed = replayed;
        // A pair of table name and reason. The state joins them into the text shown, here "Masa 3
        // kapatılamadı: Masada ödenmemiş tutar var."
        f.features.tickets.closesRefused = {{u"Masa 3"_s, u"Masada ödenmemiş tutar var."_s}};
        if (stopStatus == -2)
            f.features.tickets.refuseWith = ApiException(u"Ürün satışta değil."_s);
        else if (stopStatus > 0)
            f.features.tickets.refuseWith = ApiException(u"Ürün satışta değil."_s, stopStatus);
        f.start();
        QSignalSpy snacks(f.state.get(), &DashboardState::snackBarRequested);

        f.host.setConnected(true);
        // Polls the flag, since how the run ends differs from row to row. The settle after it lets
        // through what is still queued before the messages are read.
        QTRY_VERIFY(!f.state->isSyncingOffline());
        Fixture::settle();

        // Collects the texts in the order of the signals, so the comparison checks their order as
        // well as their number.
        QStringList shown;
        for (const QList<QVariant> &snack : snacks)
            shown << snack.at(0).toString();
        QCOMPARE(shown, messages);
        QCOMPARE(snacks.last().at(1).toBool(), false); // beside the bar shown, not over it
    }

    void onlyAChangeToConnectedSynchronisesAndOneRunAtATime()
    {
        Fixture f;
        f.start();
        // Keeps the first run in progress while the connection drops and returns.
        f.features.tickets.syncGate.close();
        f.host.setConnected(true);
        f.host.setConnected(false);
        f.host.setConnected(true); // a change to connected during a run starts nothing
        Fixture::settle();
        QCOMPARE(f.log.count(u"sync pending"_s), 1);
        QVERIFY(f.state->isSyncingOffline());
        f.features.tickets.syncGate.open();
        Fixture::settle();
        QVERIFY(!f.state->isSyncingOffline());
        f.host.setConnected(false);
        f.host.setConnected(true);
        Fixture::settle();
        // The change that came during the first run is not made up for when that run ends;
        // otherwise this count would be 3.
        QCOMPARE(f.log.count(u"sync pending"_s), 2);
    }

    // The screen shows a run while it goes: listeners hear when it starts and when it ends,
    // however it ends.
    void listenersHearTheSynchronisationStartAndEnd_data()
    {
        QTest::addColumn<int>("replayed");
        QTest::addColumn<int>("stopStatus"); // 0: the run ends normally
        QTest::newRow("empty queue") << 0 << 0;
        QTest::newRow("replayed") << 2 << 0;
        QTest::newRow("refused") << 1 << 422;
        QTest::newRow("server failure") << 1 << 503;
    }
    void listenersHearTheSynchronisationStartAndEnd()
    {
        QFETCH(int, replayed);
        QFETCH(int, stopStatus);
        Fixture f;
        f.features.tickets.replayed = replayed;
        if (stopStatus > 0)
            f.features.tickets.refuseWith = ApiException(u"Ürün satışta değil."_s, stopStatus);
        f.start();
        QList<bool> heard;
        // Records the flag as a listener would read it at the moment of the signal. If changed
        // were emitted before the flag is set, the last value heard would be wrong.
        connect(f.state.get(), &DashboardState::changed, this,
                [&] { heard.append(f.state->isSyncingOffline()); });
        f.features.tickets.syncGate.close();

        f.host.setConnected(true);
        Fixture::settle();
        QVERIFY(f.state->isSyncingOffline());
        QVERIFY(!heard.isEmpty());
        // Only the last value is checked, because changed can also be emitted for other reasons in
        // between.
        QCOMPARE(heard.last(), true);

        f.features.tickets.syncGate.open();
        QTRY_VERIFY(!f.state->isSyncingOffline());
        Fixture::settle();
        QCOMPARE(heard.last(), false);
        // The lambda holds heard by reference and is tied to the test object, which outlives this
        // function. As heard is destroyed before the fixture, a signal sent during teardown would
        // otherwise write to a dead list.
        disconnect(f.state.get(), &DashboardState::changed, this, nullptr);
    }

    void disposalDuringSynchronisationEndsItQuietly()
    {
        Fixture f;
        f.features.tickets.replayed = 1;
        f.start();
        QSignalSpy snacks(f.state.get(), &DashboardState::snackBarRequested);
        f.features.tickets.syncGate.close();
        f.host.setConnected(true);
        // Disposes while the replay hangs at its gate. The run resumes only when the gate opens,
        // and with one replayed operation it would normally reload, prefetch and show a message.
        f.state->dispose();
        f.takeCalls();
        f.features.tickets.syncGate.open();
        Fixture::settle();
        QCOMPARE(f.log.count(u"load tables force"_s), 0); // the disposed tables controller is not used
        QCOMPARE(f.log.count(u"prepare offline data [3,7]"_s), 0);
        QCOMPARE(snacks.size(), 0);
    }

    void navigatesToEveryMenuTarget_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("child");
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<int>("mobileIndex");
        using R = DashboardRoute;
        // The route travels as an int, so the enum needs no metatype registration for the data
        // table. The mobile index is 0 for tables, 1 for active orders and 2 for the other
        // targets.
        auto row = [](const char *name, const QString &item, const QString &child, R route, const QString &title,
                      const QString &key, int mobile) {
            QTest::newRow(name) << item << child << int(route) << title << key << mobile;
        };
        // The usual page key is the item, a slash and the child, so an entry without a child ends
        // in the slash.
        row("tables", u"Masalar"_s, {}, R::tables, u"Masalar"_s, u"Masalar/"_s, 0);
        row("active orders", u"Sipariş Yönetimi"_s, u"Aktif Siparişler"_s, R::activeOrders, u"Aktif Siparişler"_s,
            u"Sipariş Yönetimi/Aktif Siparişler"_s, 1);
        row("past orders", u"Sipariş Yönetimi"_s, u"Geçmiş Siparişler"_s, R::pastOrders, u"Geçmiş Siparişler"_s,
            u"Sipariş Yönetimi/Geçmiş Siparişler"_s, 2);
        row("returns", u"Sipariş Yönetimi"_s, u"İadeler"_s, R::returns, u"İadeler"_s, u"Sipariş Yönetimi/İadeler"_s, 2);
        row("stores", u"Mağaza Yönetimi"_s, {}, R::stores, u"Mağaza Yönetimi"_s, u"Mağaza Yönetimi/"_s, 2);
        row("managed tables", u"Masa Yönetimi"_s, u"Masalar"_s, R::managedTables, u"Masalar"_s,
            u"Masa Yönetimi/Masalar"_s, 2);
        // This key ends in the refresh counter, which the refresh after the move raises from 0 to
        // 1. Table reports work the same way, so a refresh gives both pages a new key and builds
        // them anew.
        row("past tickets", u"Masa Yönetimi"_s, u"Geçmiş Adisyonlar"_s, R::pastTickets, u"Geçmiş Adisyonlar"_s,
            u"past-tickets-1"_s, 2);
        row("table reports", u"Masa Yönetimi"_s, u"Raporlar"_s, R::tableReports, u"Raporlar"_s, u"table-reports-1"_s,
            2);
        // Categories and variants have fixed keys of their own, without the counter, so a refresh
        // does not change them.
        row("categories", u"Ürün Yönetimi"_s, u"Kategoriler"_s, R::categories, u"Kategoriler"_s,
            u"catalog-categories"_s, 2);
        row("variants", u"Ürün Yönetimi"_s, u"Varyantlar"_s, R::variants, u"Varyantlar"_s, u"catalog-variants"_s, 2);
        row("products", u"Ürün Yönetimi"_s, u"Ürünler"_s, R::products, u"Ürünler"_s, u"Ürün Yönetimi/Ürünler"_s, 2);
        row("options", u"Ürün Yönetimi"_s, u"Seçenekler"_s, R::options, u"Seçenekler"_s,
            u"Ürün Yönetimi/Seçenekler"_s, 2);
        row("bulk prices", u"Ürün Yönetimi"_s, u"Toplu Fiyat Düzenle"_s, R::bulkPrices, u"Toplu Fiyat Düzenle"_s,
            u"Ürün Yönetimi/Toplu Fiyat Düzenle"_s, 2);
        row("integrations", u"Entegrasyonlar"_s, {}, R::integrations, u"Entegrasyonlar"_s, u"Entegrasyonlar/"_s, 2);
        row("printer settings", u"Yazıcı Ayarları"_s, {}, R::printerSettings, u"Yazıcı Ayarları"_s,
            u"Yazıcı Ayarları/"_s, 2);
    }
    void navigatesToEveryMenuTarget()
    {
        QFETCH(QString, item);
        QFETCH(QString, child);
        QFETCH(int, route);
        QFETCH(QString, title);
        QFETCH(QString, pageKey);
        QFETCH(int, mobileIndex);
        // Connected, because active orders and returns are refused while offline and those rows
        // would not move.
        Fixture f(true);
        f.start();
        QSignalSpy closes(f.state.get(), &DashboardState::closeDrawerRequested);
        f.state->handleNavigation(item, childOf(child));
        Fixture::settle();
        QCOMPARE(int(f.state->route()), route);
        QCOMPARE(f.state->title(), title);
        QVERIFY(!f.state->description().isEmpty());
        QCOMPARE(f.state->mobileNavigationIndex(), mobileIndex);
        // The drawer closes in the tables row too, although the place does not change there.
        QCOMPARE(closes.size(), 1);
        // The refresh after the move builds the keyed pages under the next counter.
        QCOMPARE(f.state->pageKey(), pageKey);
        // Moving to the root from the root records nothing. Any other target records the root as
        // the one place to return to. "Masalar" as a child of "Masa Yönetimi" is not the root.
        const bool isRoot = item == T::tables && child.isEmpty();
        QCOMPARE(f.state->history().size(), isRoot ? 0 : 1);
        // Every top-level entry and child of the menu is one of these targets.
        bool inMenu = false;
        // An entry with children is only a group: it matches through one of its children, and a
        // row without a child matches only an entry that has none.
        for (const DashboardMenuEntry &entry : dashboardMenu())
            inMenu = inMenu || (entry.title == item && (child.isEmpty() ? entry.children.isEmpty()
                                                                          : entry.children.contains(child)));
        QVERIFY(inMenu);
    }

    void menuListsEveryTargetOnce()
    {
        int targets = 0;
        for (const DashboardMenuEntry &entry : dashboardMenu())
            targets += entry.children.isEmpty() ? 1 : entry.children.size();
        // Four entries without children, plus 3 under orders, 3 under table management and 5 under
        // products, make 15. That equals the number of rows in navigatesToEveryMenuTarget, so a
        // new menu target must be added there as well.
        QCOMPARE(targets, 15);
        QCOMPARE(dashboardMenu().size(), 7);
        QCOMPARE(dashboardMenu().at(0).symbolStyle, IconStyle::regular);
        QCOMPARE(dashboardMenu().at(0).symbol, char32_t(0xF247));
        QCOMPARE(dashboardMenu().at(4).symbol, char32_t(0xF805));
    }

    void refusesLiveOrderPagesWhileNotConnected_data()
    {
        QTest::addColumn<QString>("child");
        QTest::newRow("active orders") << u"Aktif Siparişler"_s;
        QTest::newRow("returns") << u"İadeler"_s;
    }
    void refusesLiveOrderPagesWhileNotConnected()
    {
        QFETCH(QString, child);
        Fixture f(false);
        f.start();
        // Moves off the root first, so the checks below can tell a refused move, which stays on
        // stores with one history entry, from a fall back to the root.
        f.state->handleNavigation(T::stores);
        Fixture::settle();
        f.takeCalls();
        QSignalSpy snacks(f.state.get(), &DashboardState::snackBarRequested);
        QSignalSpy closes(f.state.get(), &DashboardState::closeDrawerRequested);
        f.state->handleNavigation(T::orders, child);
        Fixture::settle();
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0][0].toString(), DashboardState::offlineRefusalText);
        QCOMPARE(snacks[0][1].toBool(), true);
        QCOMPARE(snacks[0][2].toInt(), 4000);
        // The drawer stays open after a refusal, since no move took place.
        QCOMPARE(closes.size(), 0);
        QCOMPARE(f.state->location().item, T::stores);
        QCOMPARE(f.state->history().size(), 1);
        QVERIFY(f.log.calls.isEmpty()); // nothing refreshed, no order marked seen

        // A toast click while offline leaves the dashboard unchanged too.
        f.state->openActiveOrdersFromNotification();
        QCOMPARE(f.state->location().item, T::stores);
    }

    void marksOrdersSeenWhenOpeningActiveOrders()
    {
        Fixture f(true);
        f.start();
        f.takeCalls();
        // Checked without settling: the orders are marked seen within the call itself, not by the
        // refresh that follows.
        f.state->handleNavigation(T::orders, T::activeOrders);
        QCOMPARE(f.log.count(u"mark orders seen"_s), 1);
        f.state->handleNavigation(T::stores);
        // A click on the notification comes in through the automation callback and takes the same
        // path as the menu, so it moves from stores to active orders and marks the orders seen
        // again.
        f.features.automation->actions.onNotificationActivated();
        QCOMPARE(f.state->location().child, std::optional<QString>(T::activeOrders));
        QCOMPARE(f.log.count(u"mark orders seen"_s), 2);
    }

    void historyKeepsThirtyPlaces()
    {
        Fixture f;
        f.start();
        // 31 recorded moves between two pages: "Masalar" is the first recorded place.
        QList<DashboardLocation> visited;
        // Even steps go to categories and odd ones to variants, so each move changes the place and
        // is recorded. visited[i] is the place before move i: visited[0] is the root, visited[1]
        // categories and visited[30] variants.
        for (int i = 0; i < 31; ++i) {
            const QString child = i % 2 == 0 ? T::categories : T::variants;
            visited.append(f.state->location());
            f.state->handleNavigation(T::products, child);
        }
        QCOMPARE(f.state->history().size(), 30);
        // The 31st move pushed visited[0] out, so the history holds visited[1] to visited[30]. The
        // first step back gives visited[30], the thirtieth visited[1].
        for (int i = 30; i >= 1; --i) {
            f.state->navigateBack();
            QVERIFY2(f.state->location().sameAs(visited.at(i)), qPrintable(QString::number(i)));
        }
        QVERIFY(f.state->history().isEmpty());
        // The dropped oldest entry is not reached: the next step goes to the root.
        QCOMPARE(f.state->location().child, std::optional<QString>(T::categories));
        f.state->navigateBack();
        QVERIFY(f.state->location().isRoot());
        // At the root with an empty history a step back is a no-op. No events are processed before
        // the check, so a refresh still pending cannot add a signal to the count.
        QSignalSpy rebuilds(f.state.get(), &DashboardState::changed);
        f.state->navigateBack();
        QCOMPARE(rebuilds.size(), 0);
    }

    void sameTargetRecordsNothingButRefreshes()
    {
        Fixture f;
        f.start();
        f.state->handleNavigation(T::products, T::options);
        Fixture::settle();
        f.takeCalls();
        QSignalSpy rebuilds(f.state.get(), &DashboardState::changed);
        f.state->handleNavigation(T::products, T::options);
        // Counted before settling, so it covers the navigation call alone and not the refresh it
        // has started.
        QCOMPARE(rebuilds.size(), 0);
        Fixture::settle();
        QCOMPARE(f.state->history().size(), 1);
        QCOMPARE(f.log.count(u"load options force"_s), 1);
    }

    void openTableKeepsThePlaceAndRefreshesNothing()
    {
        Fixture f;
        f.start();
        f.state->handleNavigation(T::tableManagement, T::managedTables);
        Fixture::settle();
        f.takeCalls();
        // The ticket lies over the current place: route, title and key change, while item and
        // child stay. That is how the step back finds the managed tables again.
        f.state->openTable(TablePreview{7, u"Salon 2"_s});
        Fixture::settle();
        QVERIFY(f.log.calls.isEmpty());
        QCOMPARE(f.state->route(), DashboardRoute::ticket);
        QCOMPARE(f.state->title(), u"Adisyon"_s);
        QCOMPARE(f.state->description(), u"Salon 2 adisyonuna ürün ekleyin ve ödeme işlemlerini yönetin."_s);
        QCOMPARE(f.state->location().child, std::optional<QString>(T::managedTables));
        QCOMPARE(f.state->mobileNavigationIndex(), 0);
        // Made of the table id and the refresh counter, so two tables never share a page and a
        // refresh can replace an open one.
        QCOMPARE(f.state->pageKey(), u"ticket-7-0"_s);
        f.state->navigateBack();
        Fixture::settle();
        QCOMPARE(f.state->route(), DashboardRoute::managedTables);
        QCOMPARE(f.log.count(u"load tables force"_s), 1); // the back step refreshes
        // A menu target with the same section and page closes an open ticket screen.
        f.state->openTable(TablePreview{3, u"Bahçe 1"_s});
        // Item and child equal the current ones, so a comparison of these two alone would see no
        // change and leave the ticket open.
        f.state->handleNavigation(T::tableManagement, T::managedTables);
        QCOMPARE(f.state->route(), DashboardRoute::managedTables);
    }

    void mobileNavigation()
    {
        // Index 1 leads to active orders, which are refused while offline, so this test needs a
        // connection.
        Fixture f(true);
        f.start();
        QSignalSpy opens(f.state.get(), &DashboardState::openDrawerRequested);
        f.state->handleMobileNavigation(1);
        QCOMPARE(f.state->route(), DashboardRoute::activeOrders);
        // Index 2 stands for the remaining pages: it asks for the drawer and leaves the route
        // alone.
        f.state->handleMobileNavigation(2);
        QCOMPARE(opens.size(), 1);
        QCOMPARE(f.state->route(), DashboardRoute::activeOrders);
        f.state->handleMobileNavigation(0);
        QCOMPARE(f.state->route(), DashboardRoute::tables);
    }

    void refreshesPerLocation_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<int>("counterStep");
        auto row = [](const char *name, const QString &item, const QString &child, const QStringList &started,
                      int step) { QTest::newRow(name) << item << child << started << step; };
        row("tables", u"Masalar"_s, {}, {u"load tables force"_s}, 0);
        // Active orders refresh in two ways, by loading the list and by asking the automation to
        // check for orders at once.
        row("active orders", u"Sipariş Yönetimi"_s, u"Aktif Siparişler"_s,
            {u"load active orders"_s, u"check orders now"_s}, 0);
        row("past orders", u"Sipariş Yönetimi"_s, u"Geçmiş Siparişler"_s, {u"load past orders"_s}, 0);
        row("returns", u"Sipariş Yönetimi"_s, u"İadeler"_s, {u"load returns"_s}, 0);
        row("stores", u"Mağaza Yönetimi"_s, {}, {u"load stores"_s}, 0);
        row("managed tables", u"Masa Yönetimi"_s, u"Masalar"_s, {u"load tables force"_s}, 0);
        // No call is expected here. Raising the counter changes the page key, and the rebuilt page
        // takes the place of a reload by the dashboard.
        row("past tickets", u"Masa Yönetimi"_s, u"Geçmiş Adisyonlar"_s, {}, 1);
        row("table reports", u"Masa Yönetimi"_s, u"Raporlar"_s, {}, 1);
        row("categories", u"Ürün Yönetimi"_s, u"Kategoriler"_s, {u"load categories force"_s}, 0);
        // Variants and products are reloaded together with the categories, in this order in the
        // log.
        row("variants", u"Ürün Yönetimi"_s, u"Varyantlar"_s, {u"load categories force"_s, u"load variants force"_s}, 0);
        row("products", u"Ürün Yönetimi"_s, u"Ürünler"_s, {u"load categories force"_s, u"load products force"_s}, 0);
        row("options", u"Ürün Yönetimi"_s, u"Seçenekler"_s, {u"load options force"_s}, 0);
        row("bulk prices", u"Ürün Yönetimi"_s, u"Toplu Fiyat Düzenle"_s, {u"load bulk prices force"_s}, 0);
        row("integrations", u"Entegrasyonlar"_s, {}, {u"load integrations"_s}, 0);
        row("printer settings", u"Yazıcı Ayarları"_s, {}, {u"refresh printers"_s}, 0);
        // This row and the three after it are not targets of the menu, so only navigateTo reaches
        // them in these tests. The last one, change password, has nothing to refresh: no call and
        // no counter step.
        row("account info", u"Hesap Bilgilerim"_s, {}, {u"load profile force"_s}, 0);
        row("update notes", u"Güncelleme Notları"_s, {}, {}, 1);
        row("connectivity logs", u"Bağlantı Logları"_s, {}, {u"refresh diagnostics"_s}, 0);
        row("change password", u"Şifre Değiştirme"_s, {}, {}, 0);
    }
    void refreshesPerLocation()
    {
        QFETCH(QString, item);
        QFETCH(QString, child);
        QFETCH(QStringList, started);
        QFETCH(int, counterStep);
        for (bool connected : {true, false}) {
            Fixture f(connected);
            f.start();
            // navigateTo is used because it also reaches active orders and returns while offline,
            // where handleNavigation refuses them. The log is emptied and the counter read after
            // the move, so both comparisons cover the explicit refresh alone.
            f.state->navigateTo(item, childOf(child), false);
            f.takeCalls();
            const int counter = f.state->pageRefreshCounter();
            QVERIFY(awaitResult(f.state->refreshCurrentPage()).value);
            QStringList expected = started;
            if (connected)
                expected.prepend(u"refresh user"_s); // the signed-in user is re-read only while connected
            QCOMPARE(f.takeCalls(), expected);
            QCOMPARE(f.state->pageRefreshCounter(), counter + counterStep);
        }
    }

    void refreshOfAnOpenTicketRebuildsItAfterTheTablesReload()
    {
        Fixture f;
        f.start();
        f.state->openTable(TablePreview{3, u"Bahçe 1"_s});
        f.takeCalls();
        // Can be closed directly here, since the start has already created the controller and
        // finished its first load.
        f.features.tablesController->gate.close();
        // A QCoro task starts running when it is called, so the reload is in the log before
        // anything awaits it.
        auto refresh = f.state->refreshCurrentPage();
        Fixture::settle();
        QCOMPARE(f.takeCalls(), QStringList{u"load tables force"_s});
        // The key keeps counter 0 while the tables are loading. Raising it earlier would rebuild
        // the ticket from the old table data.
        QCOMPARE(f.state->pageKey(), u"ticket-3-0"_s);
        f.features.tablesController->gate.open();
        QVERIFY(awaitResult(std::move(refresh)).value);
        QCOMPARE(f.state->pageKey(), u"ticket-3-1"_s);
    }

    void refreshWaitsForEveryOperation()
    {
        Fixture f;
        f.start();
        f.state->navigateTo(T::products, T::variants, false);
        // Only the categories are held. The variants can finish, so a refresh that waited for just
        // one of its operations would end too early and set done.
        f.features.gates.value(u"categories"_s)->close();
        bool done = false;
        // The captures live in the lambda object and not in the coroutine frame, so the lambda
        // needs a name that lasts until the task is finished. Calling a temporary here would leave
        // the references dangling after the first suspension.
        auto waiter = [&]() -> QCoro::Task<void> {
            co_await f.state->refreshCurrentPage();
            done = true;
        };
        auto task = waiter();
        Fixture::settle();
        QVERIFY(!done);
        QCOMPARE(f.log.count(u"load variants force"_s), 1); // started together, not one after the other
        f.features.gates.value(u"categories"_s)->open();
        awaitResult(std::move(task));
        QVERIFY(done);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here after
// it; without that the meta-object through which Qt Test finds the slots would not link.
VELNORA_TEST_MAIN(TestDashboardState)
#include "tst_dashboard_state.moc"
