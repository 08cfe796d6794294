/*
 * Checks the automation that polls the order feed, announces and rings new orders, accepts and
 * prints them, and keeps a cursor and a ledger of printed orders in the settings file. A test
 * stores settings, sets what the fake repository and printer answer, starts the controller and
 * then moves a manual clock or asks for a check. A check reads the feed and announces; the
 * reconcile it starts reads the active list, accepts, prints and reports, and may still run when
 * the check has returned, so tests wait for untilQuiet() before they count. Results are read from
 * the recorded calls, the print jobs and the file. HoldPoints stop a chosen await, so that a
 * second action can be run in the gap.
 */
#include "features/orders/services/order_automation_controller.h"

#include "await_result.h"
#include "core/async/fire_and_forget.h"
#include "fake_orders_repository.h"
#include "fake_print_service.h"
#include "hold_points.h"
#include "core/network/api_exception.h"
#include "core/storage/serial_file_writer.h"
#include "core/async/exit_work.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "manual_clock.h"
#include "recording_notification_service.h"
#include "test_environment.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The defaults give an order that still waits and has no receipt. The platform's name stays the
// same whatever code is passed, so a test that changes the code changes only that.
OrderPreview order(qint64 id, OrderPreviewStatus status = OrderPreviewStatus::waiting, bool printed = false,
                   QString platformCode = u"getir"_s)
{
    OrderPreview preview;
    preview.id = id;
    preview.code = u"C"_s + QString::number(id);
    preview.platform = u"Getir"_s;
    preview.status = status;
    preview.isPrinted = printed;
    preview.platformCode = std::move(platformCode);
    return preview;
}

// The state of an order that has been accepted but not printed, which automatic printing picks up.
OrderPreview preparing(qint64 id, QString platformCode = u"getir"_s)
{
    return order(id, OrderPreviewStatus::preparing, false, std::move(platformCode));
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both ends are included, so range(1, 200) has 200 ids; `from` above `to` gives an empty list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 id = from; id <= to; ++id)
        ids.append(id);
    return ids;
}

// One controller over the fake repository, the real printer controller on the fake print
// service, a recording notification service and the manual clock, in a private APPDATA.
struct Rig {
    // Declared first and so destroyed last: the settings file has to stay in its private folder as
    // long as a controller may write to it.
    TestEnvironment environment;
    ManualClock clock;
    FakeOrdersRepository repository;
    FakePrintService printService;
    // Held by pointer because limitPrintsOnTheTestClock() replaces it. The automation refers to
    // it, so the automation has to go first.
    std::unique_ptr<PrinterController> printer;
    // The order pages' controllers, sharing their record of local changes with the automation.
    std::unique_ptr<ActiveOrdersController> active;
    // Uses the record of changes that belongs to `active`. Being declared after it, it is
    // destroyed before it.
    std::unique_ptr<PastOrdersController> past;
    // Not owned, and set anew by make(), so it points to the service of the newest controller.
    RecordingNotificationService *notifications = nullptr;
    std::unique_ptr<OrderAutomationController> controller;
    // One entry for each time the automation handed on a list; its size tells whether an unchanged
    // list was held back.
    QList<QList<OrderPreview>> reported;
    QStringList statusTrail; // the status text at each notification
    int activations = 0;
    // Set by act() just before a print by hand. Together with `handPrinted` it lets a test allow
    // exactly one receipt more than had come out by then.
    int jobsBeforeHandPrint = 0;
    bool handPrinted = false;

    // Stops short of initialize(), so a test can still write the settings file and set the
    // server's answers that the start will read.
    Rig()
    {
        printService.printers = {printerNamed(u"ipp://mutfak"_s, u"Mutfak"_s, true, true)};
        printer = std::make_unique<PrinterController>(printService);
        VELNORA_AWAIT(printer->initialize());
        makeLists();
        make();
    }

    void makeLists()
    {
        // Dropped first because it shares the record inside the old active controller, which the
        // next line destroys.
        past.reset();
        active = std::make_unique<ActiveOrdersController>(repository);
        past = std::make_unique<PastOrdersController>(repository, active->orderChanges());
    }

    // The panel closed and started again on the same settings file: new lists, a new automation.
    void startAgain()
    {
        // A test may already have taken the controller down, so the pointer can be empty here.
        if (controller)
            controller->dispose();
        controller.reset();
        makeLists();
        make();
    }

    // "Fiş Yazdır" on the active or the past orders page.
    QCoro::Task<bool> printByHand(const QString &page, const OrderPreview &order)
    {
        if (page == u"past")
            return past->printByHand(*printer, order);
        return active->printByHand(*printer, order);
    }

    // The new controller is built before the assignment destroys the one in the pointer. A caller
    // that replaces a running controller therefore disposes it, resets it or moves it out first.
    void make()
    {
        OrderAutomationOptions options;
        auto service = std::make_unique<RecordingNotificationService>();
        notifications = service.get();
        options.notificationService = std::move(service);
        options.clock = &clock;
        // Gives the automation the page's record of local changes, so it can tell that a list it
        // read is older than something the staff did.
        options.activeOrders = active.get();
        controller = std::make_unique<OrderAutomationController>(
            [this] { ++activations; },
            [this](const QList<OrderPreview> &orders) {
                // The list is kept for the test and also put on the page, as the running panel
                // would do, so later actions work on what the page shows.
                reported.append(orders);
                active->replaceOrders(orders);
            },
            *printer, repository, std::move(options));
        // The controller is also the context object, so the connection ends with it. "-" stands
        // for no message, which keeps one entry for each notification and makes the size a count
        // of them.
        QObject::connect(controller.get(), &OrderAutomationController::changed, controller.get(),
                         [this] { statusTrail.append(controller->statusMessage().value_or(u"-"_s)); });
    }

    // A new printer controller and automation whose print limit runs on the test's clock.
    void limitPrintsOnTheTestClock()
    {
        // The controller refers to the printer replaced below, so it has to be gone before that.
        controller.reset();
        printer = std::make_unique<PrinterController>(printService, PrinterControllerOptions{&clock});
        VELNORA_AWAIT(printer->initialize());
        make();
    }

    QString file() const { return OrderAutomationSettingsStore().file(); }
    // Writes past the controller, so it belongs before initialize() or between two runs.
    void store(const OrderAutomationSettings &settings)
    {
        QVERIFY(awaitResult(OrderAutomationSettingsStore().save(settings)).value);
    }
    void storeCursor(qint64 cursor, OrderAutomationSettingsChanges changes = {})
    {
        // Overwrites a cursor that the changes may carry. A cursor above 0 makes the start read on
        // from it ("events 10 0"), where a fresh device asks with "events 0 1".
        changes.lastSeenOrderId = cursor;
        store(OrderAutomationSettings().copyWith(changes));
    }
    OrderAutomationSettings stored() const { return QCoro::waitFor(OrderAutomationSettingsStore().load()); }

    // The start, with the first reconcile it started.
    void initialize()
    {
        // initialize() can return while the first reconcile still runs, so counts of jobs and
        // calls hold only after the wait.
        VELNORA_AWAIT(controller->initialize());
        settle();
    }
    // One check, with the reconcile it started.
    void check()
    {
        VELNORA_AWAIT(controller->checkNow());
        settle();
    }
    // Waits until neither a check nor a reconcile runs.
    void settle() { VELNORA_AWAIT(controller->untilQuiet()); }
    // Moves the clock on (at least one poll tick) and waits for the check it started.
    void pass(std::chrono::milliseconds step)
    {
        // The clock jumps in one step and the checks come from its ticks. A step shorter than the
        // time to the next tick would start nothing to wait for.
        clock.advance(step);
        settle();
    }
    // Leaves out the calls for initializing, volume, preview and plain messages, so a test can
    // compare toasts and alarms as one exact sequence.
    QStringList alarmCalls() const
    {
        QStringList calls;
        for (const QString &call : notifications->calls) {
            if (call.startsWith(u"toast") || call.startsWith(u"start") || call.startsWith(u"stop"))
                calls.append(call);
        }
        return calls;
    }
    int jobs() const { return int(printService.jobs.size()); }
    int jobsOf(qint64 orderId) const
    {
        // The whole name is compared, so order 1 with "online-C1.pdf" does not also count the jobs
        // of order 11. Jobs by hand and automatic ones carry the same name and are counted
        // together.
        const QString name = u"online-C"_s + QString::number(orderId) + u".pdf"_s;
        return int(std::count_if(printService.jobs.begin(), printService.jobs.end(),
                                 [&](const FakePrintService::Job &job) { return job.jobName == name; }));
    }
};

// One entry point of the automation or one action of the staff, run to its end.
QCoro::Task<void> act(Rig &rig, QString action)
{
    // Returns a copy of the order as the page shows it, or nothing when it is not listed. A copy
    // stays good when a reconcile replaces the list while an action is suspended.
    const auto shown = [&rig](qint64 id) {
        for (const OrderPreview &item : rig.active->orders()) {
            if (item.id == id)
                return std::optional(item);
        }
        return std::optional<OrderPreview>();
    };
    if (action == u"checkNow") {
        QCoro::Task<void> check = rig.controller->checkNow();
        co_await std::move(check);
    } else if (action == u"a check and its reconcile") {
        QCoro::Task<void> check = rig.controller->checkNow();
        co_await std::move(check);
        QCoro::Task<void> quiet = rig.controller->untilQuiet();
        co_await std::move(quiet);
    } else if (action == u"saveSettings") {
        // Only the volume differs from the settings in force, so this save never turns acceptance
        // or printing on or off.
        QCoro::Task<bool> save = rig.controller->saveSettings(rig.controller->settings().copyWith({.notificationVolume = 0.3}));
        co_await std::move(save);
    } else if (action == u"markOrderAccepted") {
        rig.controller->markOrderAccepted(11);
    } else if (action == u"a hand print") {
        if (const std::optional<OrderPreview> order = shown(7)) {
            // Noted before the print starts, because an automatic receipt may already have come
            // out by now and must not be counted as this one.
            rig.jobsBeforeHandPrint = rig.jobsOf(7);
            QCoro::Task<bool> print = rig.active->printByHand(*rig.printer, *order);
            rig.handPrinted = co_await std::move(print);
        }
    } else if (action == u"an accept from the page") {
        // The page offers the acceptance only while it shows the order waiting.
        if (const std::optional<OrderPreview> order = shown(11); order && order->status == OrderPreviewStatus::waiting) {
            // The automation is told before the request goes out, so it will not send its own
            // acceptance while this one is on its way.
            rig.controller->markOrderAccepted(11);
            QCoro::Task<bool> accept = rig.active->updateStatus(*order);
            co_await std::move(accept);
        }
    } else if (action == u"dispose") {
        rig.controller->dispose();
    }
}

} // namespace

// Reading the recorded calls helps here: "status 11 1 1" is the automation's acceptance of order
// 11 and "status 11 1 0" the one from the page, "printed 7" tells the server that 7 has its
// receipt, "start 11" is a repeating alarm and "start 11 10000" one play of 10 seconds.
class TestOrderAutomationController : public QObject {
    Q_OBJECT
private slots:
    void aFreshDeviceBootstrapsAndAnnouncesNothing()
    {
        Rig rig;
        // Both orders wait and lie above an empty cursor, yet neither may be announced: they were
        // there before this device was set up.
        rig.repository.eventBatch = {50, {order(49), order(50)}};
        rig.repository.activeOrders = {order(49)};
        rig.initialize();
        QCOMPARE(rig.repository.calls.first(), u"events 0 1"_s);
        QVERIFY(rig.alarmCalls().isEmpty());
        QCOMPARE(rig.controller->unseenOrderCount(), 0);
        // The bootstrap takes the feed's latest id, 50, as its cursor.
        QCOMPARE(rig.stored().lastSeenOrderId(), 50);
        QCOMPARE(rig.reported.size(), 1); // the first reconcile always reports
        // The next check goes on from the cursor and restores the alarm of the waiting order.
        rig.repository.eventBatch = {50, {}};
        rig.pass(5s);
        QVERIFY(rig.repository.calls.contains(u"events 50 0"_s));
        // An alarm without a toast: 49 rings because the active list shows it waiting, not because
        // the feed brought it.
        QCOMPARE(rig.alarmCalls(), QStringList{u"start 49"_s});
        // The list has not changed since the start, so it is not reported again.
        QCOMPARE(rig.reported.size(), 1);
    }

    void announcesNewOrders_data()
    {
        QTest::addColumn<qint64>("latestId");
        QTest::addColumn<QList<OrderPreview>>("orders");
        QTest::addColumn<bool>("toasts");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("autoAccept");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("unseen");
        QTest::addColumn<qint64>("cursor");

        // The stored cursor is 10, so 9 and 10 are dropped, and 11 is announced before 12 although
        // the feed gives 12 first.
        QTest::newRow("at or below the cursor ignored, lowest first")
            << qint64(12) << QList<OrderPreview>{order(12), order(9), order(10), order(11)} << true << true << false
            << QStringList{"toast 11", "start 11", "toast 12", "start 12"} << 2 << qint64(12);
        // The cursor ends at the larger of the feed's latest id and the highest order id: 40 here,
        // where the order is 11, and 15 in the next row, where the latest id is only 10.
        QTest::newRow("latest id above every order") << qint64(40) << QList<OrderPreview>{order(11)} << true << true
                                                     << false << QStringList{"toast 11", "start 11"} << 1 << qint64(40);
        QTest::newRow("an order id above the latest id") << qint64(10) << QList<OrderPreview>{order(15)} << true
                                                         << true << false << QStringList{"toast 15", "start 15"} << 1
                                                         << qint64(15);
        // An order that was already accepted makes no noise and is not counted as unseen, but the
        // cursor passes it so that it is not read again.
        QTest::newRow("a new order not waiting moves the cursor only")
            << qint64(11) << QList<OrderPreview>{preparing(11)} << true << true << false << QStringList{} << 0
            << qint64(11);
        QTest::newRow("toasts off, alarm on") << qint64(11) << QList<OrderPreview>{order(11)} << false << true << false
                                              << QStringList{"start 11"} << 1 << qint64(11);
        // The unseen count does not depend on the switches: with the alarm off the order still
        // counts.
        QTest::newRow("toasts on, alarm off") << qint64(11) << QList<OrderPreview>{order(11)} << true << false << false
                                              << QStringList{"toast 11"} << 1 << qint64(11);
        // With acceptance on the alarm gets a limit of 10000 ms, since the order is expected to be
        // accepted without anybody at hand.
        QTest::newRow("acceptance on: one 10-s play") << qint64(11) << QList<OrderPreview>{order(11)} << true << true
                                                      << true << QStringList{"toast 11", "start 11 10000"} << 1
                                                      << qint64(11);
    }
    void announcesNewOrders()
    {
        QFETCH(qint64, latestId);
        QFETCH(QList<OrderPreview>, orders);
        QFETCH(bool, toasts);
        QFETCH(bool, alarm);
        QFETCH(bool, autoAccept);
        QFETCH(QStringList, expected);
        QFETCH(int, unseen);
        QFETCH(qint64, cursor);
        Rig rig;
        rig.storeCursor(10, {.alarmEnabled = alarm, .autoAcceptEnabled = autoAccept, .notificationsEnabled = toasts});
        rig.repository.eventBatch = {latestId, orders};
        for (const OrderPreview &item : orders) {
            // Orders at or below the cursor are kept off the active list, because a reconcile
            // rings for a waiting order it finds there and would add alarms the row does not
            // expect.
            if (item.id > 10)
                rig.repository.activeOrders.append(item);
        }
        rig.initialize();
        QCOMPARE(rig.repository.calls.first(), u"events 10 0"_s);
        QCOMPARE(rig.alarmCalls(), expected);
        QCOMPARE(rig.controller->unseenOrderCount(), unseen);
        QCOMPARE(rig.controller->settings().lastSeenOrderId(), cursor);
        // The cursor has to be on disk too, or the next start would announce the same orders
        // again.
        QCOMPARE(rig.stored().lastSeenOrderId(), cursor);
    }

    void anAlarmWithAcceptancePlaysOnceAndStartsAgainLater()
    {
        Rig rig;
        rig.storeCursor(10, {.autoAcceptEnabled = true});
        rig.repository.eventBatch = {11, {order(11)}};
        rig.repository.activeOrders = {order(11)};
        // The acceptance keeps failing, so the order stays waiting and its alarm has a reason to
        // come back.
        rig.repository.fail(u"status"_s, u"Platform yanıt vermedi."_s);
        rig.initialize();
        QCOMPARE(rig.alarmCalls(), (QStringList{"toast 11", "start 11 10000"}));
        QCOMPARE(rig.controller->statusMessage(), u"Sipariş #C11 otomatik kabul edilemedi; yeniden denenecek."_s);
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), 1);

        // The play is 1 ms from its end. The check in between must not start a second one on top
        // of it.
        rig.pass(9999ms); // a check that finds it still ringing
        QVERIFY(rig.controller->isRinging(11));
        rig.clock.advance(1ms); // the 10-s end, then a tick
        QVERIFY(!rig.controller->isRinging(11));
        QVERIFY(!rig.controller->canSilenceAlarm());
        // The tick at 10 s finds the order still waiting and not ringing, so it starts another
        // play.
        rig.settle();
        QCOMPARE(rig.alarmCalls(), (QStringList{"toast 11", "start 11 10000", "start 11 10000"}));
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), 1); // not before 30 s

        // 9999 ms, 1 ms and 20 s make 30 s since the refused acceptance, which is when it may be
        // tried again.
        rig.pass(20s);
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), 2);
    }

    void aRepeatingAlarmEndsWithTheWaitOrTheSilence()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {11, {order(11)}};
        // Order 12 is missing from the feed but waits on the list, so it gets an alarm and no
        // toast.
        rig.repository.activeOrders = {order(11), order(12)};
        rig.initialize();
        QCOMPARE(rig.alarmCalls(), (QStringList{"toast 11", "start 11", "start 12"}));
        QVERIFY(rig.controller->canSilenceAlarm());

        // The list shows 11 accepted, which ends its alarm alone; 12 rings on.
        rig.repository.activeOrders = {preparing(11), order(12)};
        rig.check();
        QCOMPARE(rig.alarmCalls().mid(3), QStringList{u"stop 11"_s});

        // Records "stop all" and marks what rings now as silenced. The mark belongs to those
        // orders and not to the alarm as a whole, which is why 13 rings further down.
        rig.controller->silenceAlarms();
        QVERIFY(!rig.controller->canSilenceAlarm());
        rig.check(); // 12 still waits: silenced for good
        rig.repository.eventBatch = {13, {order(13)}};
        rig.repository.activeOrders = {preparing(11), order(12), order(13)};
        rig.check();
        QCOMPARE(rig.alarmCalls().mid(4), (QStringList{"stop all", "toast 13", "start 13"}));

        // Stops the alarm at once, without a check. Nothing is left to silence, because 12 stays
        // silenced though it still waits.
        rig.controller->markOrderAccepted(13);
        QCOMPARE(rig.alarmCalls().last(), u"stop 13"_s);
        QVERIFY(!rig.controller->canSilenceAlarm());
    }

    void acceptanceResultsShapeTheReportedList_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("signature");
        // A signature is id, status and printed flag, joined by "|". When the server says that the
        // order left the active list, only 5 remains; otherwise 11 is there with its new status.
        QTest::newRow("removed from active") << true << u"5:preparing:false"_s;
        QTest::newRow("replaced by the result") << false << u"5:preparing:false|11:preparing:false"_s;
    }
    void acceptanceResultsShapeTheReportedList()
    {
        QFETCH(bool, remove);
        QFETCH(QString, signature);
        Rig rig;
        rig.storeCursor(10, {.autoAcceptEnabled = true});
        rig.repository.eventBatch = {11, {order(11)}};
        rig.repository.activeOrders = {preparing(5), order(11)};
        if (remove)
            rig.repository.statusResult = OrderStatusResult{preparing(11), u"Kabul edildi."_s, true};
        rig.initialize();
        // One report, not two: the list is handed on after the acceptance has been worked into it,
        // so the page does not first show 11 as waiting.
        QCOMPARE(rig.reported.size(), 1);
        QCOMPARE(OrderAutomationController::changeSignature(rig.reported.first()), signature);
    }

    void reportsOnlyChangedLists()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(5), preparing(6)};
        rig.initialize();
        rig.check();
        QCOMPARE(rig.reported.size(), 1);
        // Only the printed flag of 6 differs, and that is enough for a new report.
        rig.repository.activeOrders = {preparing(5), order(6, OrderPreviewStatus::preparing, true)};
        rig.check();
        QCOMPARE(rig.reported.size(), 2);
        QCOMPARE(OrderAutomationController::changeSignature(rig.reported.last()),
                 u"5:preparing:false|6:preparing:true"_s);
        // The same list as before, so the number of reports stays at 2.
        rig.check();
        QCOMPARE(rig.reported.size(), 2);
    }

    void aFailingPrinterIsRetriedAfter30Seconds()
    {
        Rig rig;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(7)};
        // One prepared failure, for the first job; the retry further down succeeds.
        rig.printService.answers = {false};
        rig.initialize();
        QCOMPARE(rig.jobs(), 1);
        // The printer's own error text is passed on as the automation's message.
        QCOMPARE(rig.controller->statusMessage(), rig.printer->lastError());
        QVERIFY(rig.controller->statusMessage());
        // At 25 s several checks have run and found the order unprinted, but the 30 s since the
        // failure are not over.
        rig.pass(25s);
        QCOMPARE(rig.jobs(), 1);
        rig.pass(5s);
        QCOMPARE(rig.jobs(), 2);
        // The server is told only after a job that succeeded. As it recorded the print, nothing
        // stays in the ledger.
        QVERIFY(rig.repository.calls.contains(u"printed 7"_s));
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    void aPrintTheServerMissedIsNeverPrintedAgain()
    {
        Rig rig;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(7)};
        // The paper comes out, but the server cannot be told. From here on the ledger entry is
        // what keeps the order from being printed twice.
        rig.repository.fail(u"printed"_s, u"Sunucu hatası"_s);
        rig.initialize();
        QCOMPARE(rig.jobs(), 1);
        QCOMPARE(rig.controller->statusMessage(), u"Sipariş #C7 yazdırıldı; sunucu kaydı yeniden denenecek."_s);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{7});
        // After the delay the call is repeated alone: two calls, still one job.
        rig.pass(30s);
        QCOMPARE(rig.jobs(), 1);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 2);

        // A new controller on the same file repeats only the call.
        rig.controller->dispose();
        // Built on the same file, so it learns about the print from the stored ledger and from
        // nothing else.
        rig.make();
        rig.repository.failures.clear();
        rig.initialize();
        QCOMPARE(rig.jobs(), 1);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 3);
        // The third call succeeds, and with the server's record in place the entry has done its
        // work.
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    void theLedgerKeepsThe200LargestIds()
    {
        Rig rig;
        // The ledger starts full with the ids 1 to 200, so the next entry has to push one out.
        rig.storeCursor(10, {.autoAcceptEnabled = true,
                             .autoPrintEnabled = true,
                             .locallyPrintedOrderIds = range(1, 200)});
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(201)};
        rig.repository.fail(u"printed"_s, u"Sunucu hatası"_s);
        rig.initialize();
        QCOMPARE(rig.jobs(), 1);
        // 201 came in and the smallest id, 1, was dropped, which leaves 200 entries, 2 to 201.
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), range(2, 201));
    }

    void theServersPrintedFlagClearsTheLedger()
    {
        Rig rig;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true, .locallyPrintedOrderIds = {{4, 7}}});
        rig.repository.eventBatch = {10, {}};
        // The list shows 7 as printed, so its entry goes without a job and without a call. Order 4
        // is not on the list, so nothing is known about it and its entry stays.
        rig.repository.activeOrders = {order(7, OrderPreviewStatus::ready, true)};
        rig.initialize();
        QCOMPARE(rig.jobs(), 0);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{4});
        QVERIFY(!rig.repository.calls.contains(u"printed 7"_s));
    }

    void remindsOfOrdersLeftInPreparation()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        // Both orders are in preparation, but 6 has another platform code and gets no reminder;
        // the expected list below has one message, for 5.
        rig.repository.activeOrders = {preparing(5), preparing(6, u"masa_qr"_s)};
        rig.initialize();
        // The reminder is due at 900 s, 15 minutes after the order was first seen in preparation.
        // One second before that it must not have come.
        rig.pass(899s);
        QVERIFY(rig.notifications->callsStartingWith(u"message 2"_s).isEmpty());
        rig.pass(1s);
        // The notification's id is 2000000 plus the order id, so 5 gives 2000005. Returns use
        // 3000000 plus the id, which keeps the two kinds apart.
        QCOMPARE(rig.notifications->callsStartingWith(u"message 2"_s),
                 QStringList{u"message 2000005 Siparişi hazır olarak işaretlemeyi unutmayın | Getir · #C5"_s});
        // Another 15 minutes in the same wait bring no second reminder.
        rig.pass(900s);
        QCOMPARE(rig.notifications->callsStartingWith(u"message 2"_s).size(), 1);

        // Out of preparation and back: a new wait.
        rig.repository.activeOrders = {order(5, OrderPreviewStatus::ready)};
        rig.pass(5s);
        rig.repository.activeOrders = {preparing(5)};
        rig.pass(5s); // seen preparing again
        // The new wait is counted from the check that saw the order in preparation again, so 899 s
        // are still too few and the next second completes the 900.
        rig.pass(899s);
        QCOMPARE(rig.notifications->callsStartingWith(u"message 2"_s).size(), 1);
        rig.pass(1s);
        QCOMPARE(rig.notifications->callsStartingWith(u"message 2"_s).size(), 2);
    }

    void aFailingReminderIsTriedAgainAndTheCheckGoesOn()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(5)};
        rig.initialize();
        // Set after the start, so that the first notification to fail is the reminder.
        rig.notifications->failToasts = true;
        // The second order changes the list and needs an alarm, so the check after the failed
        // reminder has visible work left to do.
        rig.repository.activeOrders = {preparing(5), order(8)};
        rig.pass(900s);
        QCOMPARE(rig.controller->statusMessage(), u"Masaüstü sipariş bildirimi gösterilemedi."_s);
        QVERIFY(rig.controller->isRinging(8)); // the alarms ran
        QCOMPARE(rig.reported.size(), 2);    // and the list was handed on
        rig.notifications->failToasts = false;
        // The reminder comes again with the next check; there is no 30 s delay as with printing.
        // The count of 2 holds the failed attempt and the repeated one.
        rig.pass(5s);
        QCOMPARE(rig.notifications->callsStartingWith(u"message 2000005"_s).size(), 2);
        // Once shown, the reminder is not sent a third time, and the message about the failure is
        // gone.
        rig.pass(5s);
        QCOMPARE(rig.notifications->callsStartingWith(u"message 2000005"_s).size(), 2);
        QCOMPARE(rig.controller->statusMessage(), std::nullopt);
    }

    void watchesReturnsAfterTheFirstRead()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        // Already there at the first read, so it is only noted as known. Without this a start
        // would announce old returns.
        rig.repository.returnOrders = {order(3, OrderPreviewStatus::cancelled)};
        rig.initialize();
        QCOMPARE(rig.repository.calls.count(u"returns"_s), 1);
        QVERIFY(rig.notifications->callsStartingWith(u"message"_s).isEmpty());
        rig.repository.returnOrders.append(order(4, OrderPreviewStatus::cancelled));
        // Returns are read every 30 s and not with each 5 s tick, so at 25 s there is still one
        // read.
        rig.pass(25s);
        QCOMPARE(rig.repository.calls.count(u"returns"_s), 1);
        rig.pass(5s);
        // Only 4 is new since the first read; 3 is not announced.
        QCOMPARE(rig.notifications->callsStartingWith(u"message"_s),
                 QStringList{u"message 3000004 Yeni iade veya iptal kaydı | Getir · #C4"_s});
        // Failed reads keep the pace and announce nothing.
        rig.repository.fail(u"returns"_s, u"Sunucu hatası"_s);
        // The third read, at 60 s, fails. 25 s later no other has been made, and the fourth comes
        // at 90 s, so a failure does not make the watch faster.
        rig.pass(30s);
        rig.pass(25s);
        QCOMPARE(rig.repository.calls.count(u"returns"_s), 3);
        rig.repository.failures.clear();
        rig.pass(5s);
        QCOMPARE(rig.repository.calls.count(u"returns"_s), 4);
        // Still the single message for 4: neither the failed read nor the one after it made the
        // known returns look new.
        QCOMPARE(rig.notifications->callsStartingWith(u"message"_s).size(), 1);
        QCOMPARE(rig.controller->statusMessage(), std::nullopt);
    }

    void aSaveKeepsTheCursorAndLedgerOfTheMoment()
    {
        Rig rig;
        rig.storeCursor(10, {.locallyPrintedOrderIds = {{3}}});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        // The copy holds cursor 10, as a dialog opened now would. It also turns printing on while
        // acceptance is off, which a save does not accept.
        const OrderAutomationSettings dialogCopy =
            rig.controller->settings().copyWith({.autoPrintEnabled = true, .notificationVolume = 0.8});
        rig.repository.eventBatch = {25, {}};
        rig.check(); // the cursor moves while the dialog is open
        // Of the copy only the user's choices may count. Writing its cursor would put 25 back to
        // 10 and announce old orders again.
        QVERIFY(VELNORA_AWAIT(rig.controller->saveSettings(dialogCopy)));
        const OrderAutomationSettings stored = rig.stored();
        QCOMPARE(stored.autoPrintEnabled(), false); // never without acceptance
        QCOMPARE(stored.notificationVolume(), 0.8);
        QCOMPARE(stored.lastSeenOrderId(), 25);
        QCOMPARE(stored.locallyPrintedOrderIds(), QList<qint64>{3});
        // A save also hands the new volume to the notification service.
        QCOMPARE(rig.notifications->calls.last(), u"volume 0.8"_s);
    }

    void aFileWithPrintingWithoutAcceptanceIsWrittenBackWithout()
    {
        Rig rig;
        // A combination the dialog cannot produce: printing on with acceptance off. The start
        // corrects it in memory and in the file.
        rig.storeCursor(10, {.autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        QCOMPARE(rig.controller->settings().autoPrintEnabled(), false);
        QCOMPARE(rig.stored().autoPrintEnabled(), false);
    }

    void savingWithTheAlarmOffStopsTheAlarms_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("stored") << true;
        QTest::newRow("not stored") << false;
    }
    void savingWithTheAlarmOffStopsTheAlarms()
    {
        QFETCH(bool, writable);
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {11, {order(11)}};
        rig.repository.activeOrders = {order(11)};
        rig.initialize();
        QVERIFY(rig.controller->canSilenceAlarm());
        if (!writable) {
            // A folder under the file's name makes the write fail while the rest of the test
            // environment goes on working.
            QFile::remove(rig.file());
            QVERIFY(QDir().mkpath(rig.file())); // a folder where the file should be
        }
        const bool saved =
            VELNORA_AWAIT(rig.controller->saveSettings(rig.controller->settings().copyWith({.alarmEnabled = false})));
        QCOMPARE(saved, writable);
        // Ringing alarms are stopped only when the choice was stored. After a failed write they go
        // on and can still be silenced by hand.
        QCOMPARE(rig.controller->canSilenceAlarm(), !writable);
        QCOMPARE(rig.controller->settings().alarmEnabled(), false); // in force either way
        QCOMPARE(rig.controller->statusMessage(),
                 writable ? std::nullopt : std::optional(u"Sipariş ayarları kaydedilemedi."_s));
        QVERIFY(!rig.controller->isSaving());
    }

    void aFailedStartWriteStillRunsTheAutomation()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        // Writing beyond the size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it leaves the write to fail with an error that the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = 16; // no settings file can be written
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        rig.initialize();
        // Restored before the checks, because the limit holds for the whole process and would also
        // stop other files from growing.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        // Looked for in the trail and not in the current message, which a later step of the start
        // may have replaced.
        QVERIFY(rig.statusTrail.contains(u"Sipariş ayarları kaydedilemedi."_s));
        QVERIFY(rig.repository.calls.contains(u"events 10 0"_s));
        rig.pass(5s);
        // One read from the start and one from the tick at 5 s, so the failed write stopped
        // neither the feed nor the poll.
        QCOMPARE(rig.repository.calls.count(u"events 10 0"_s), 2);
    }

    void aTestPlaysWithTheDialogsChoicesAndGivesTheVolumeBack_data()
    {
        QTest::addColumn<bool>("toasts");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("failToast");
        QTest::addColumn<QStringList>("expected");
        // The dialog's volume, 0.8, is set for the play and the 0.5 in force is given back at the
        // end. In the last row the failed toast ends the play before the preview, and the volume
        // is still given back.
        QTest::newRow("toast and alarm") << true << true << false
                                         << QStringList{"volume 0.8", "toast 0", "preview", "volume 0.5"};
        QTest::newRow("alarm only") << false << true << false << QStringList{"volume 0.8", "preview", "volume 0.5"};
        QTest::newRow("a failing toast") << true << true << true << QStringList{"volume 0.8", "toast 0", "volume 0.5"};
    }
    void aTestPlaysWithTheDialogsChoicesAndGivesTheVolumeBack()
    {
        QFETCH(bool, toasts);
        QFETCH(bool, alarm);
        QFETCH(bool, failToast);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        // Drops what the start recorded, so that the sequence below is the test play alone.
        rig.notifications->calls.clear();
        rig.notifications->failToasts = failToast;
        const OrderAutomationSettings unsaved = rig.controller->settings().copyWith(
            {.alarmEnabled = alarm, .notificationVolume = 0.8, .notificationsEnabled = toasts});
        // awaitResult() hands the failure back as a value, so a failed toast can be compared like
        // any other result.
        const Outcome<Done> outcome = awaitResult(rig.controller->sendTestNotification(unsaved));
        QCOMPARE(bool(outcome.error), failToast);
        QCOMPARE(rig.notifications->calls, expected);
        // The unsaved choices were used for the play only; the file keeps its own volume.
        QCOMPARE(rig.stored().notificationVolume(), 0.5);
    }

    void disposeDuringACheck()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {11, {order(11)}};
        rig.initialize();
        const int notified = rig.statusTrail.size();
        rig.repository.eventBatch = {12, {order(12)}};
        // From here the repository does not answer until the release, so the check below stays in
        // its feed read.
        rig.repository.hold();
        auto running = rig.controller->checkNow();
        // Disposed with the read still open. Order 12, which that read brings, must be ignored
        // when it arrives.
        rig.controller->dispose();
        QCOMPARE(rig.notifications->calls.last(), u"stop all"_s);
        rig.repository.release();
        VELNORA_AWAIT(std::move(running));
        QCOMPARE(rig.statusTrail.size(), notified + 1); // only the check's start
        QVERIFY(!rig.alarmCalls().contains(u"start 12"_s));
        // A timer left behind would call into a controller that may be gone by then.
        QCOMPARE(rig.clock.pendingTimers(), 0);
        // A check after dispose() does nothing: "events 11 0" was asked once, by the held check.
        // The cursor in that call is 11 because the start had announced 11.
        VELNORA_AWAIT(rig.controller->checkNow());
        QCOMPARE(rig.repository.calls.count(u"events 11 0"_s), 1);
    }

    // Stored choices and state that the defaults must never replace.
    static OrderAutomationSettings storedChoices()
    {
        // The values differ from the defaults, so a default written over the file would change its
        // bytes.
        return OrderAutomationSettings().copyWith({.autoAcceptEnabled = true,
                                                   .autoPrintEnabled = true,
                                                   .lastSeenOrderId = 10,
                                                   .locallyPrintedOrderIds = {{7}},
                                                   .notificationVolume = 0.8,
                                                   .notificationsEnabled = false});
    }

    void nothingBeforeInitializeTouchesTheSettings_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("dialogSave");
        QTest::newRow("a refresh") << true << false;
        QTest::newRow("a dialog save") << false << true;
        QTest::newRow("a refresh and a dialog save") << true << true;
    }
    void nothingBeforeInitializeTouchesTheSettings()
    {
        QFETCH(bool, refresh);
        QFETCH(bool, dialogSave);
        Rig rig;
        rig.store(storedChoices());
        const QByteArray before = fileBytes(rig.file());
        // A latest id of 40 would move the stored cursor away from 10, so a refresh that did run
        // would leave a trace.
        rig.repository.eventBatch = {40, {}};
        if (refresh)
            rig.check();
        if (dialogSave) {
            const OrderAutomationSettings shown = rig.controller->settings();
            // Before the file is loaded the controller holds defaults. A save made from them would
            // wipe the stored choices, the cursor and the ledger, so it is refused and reports
            // false.
            QCOMPARE(VELNORA_AWAIT(rig.controller->saveSettings(shown.copyWith({.notificationVolume = 0.3}))), false);
            QCOMPARE(rig.controller->settings().notificationVolume(), 0.5); // nothing in force either
            QVERIFY(!rig.controller->isSaving());
        }
        QCOMPARE(fileBytes(rig.file()), before);
        QVERIFY(rig.repository.calls.isEmpty());
        // The notification service has not been started either; that too is left to initialize().
        QVERIFY(rig.notifications->callsStartingWith(u"init"_s).isEmpty());

        // Matches the stored cursor, so the start itself has no reason to change the file and the
        // comparison below covers everything in it.
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        QCOMPARE(OrderAutomationSettingsStore::fileText(rig.stored()),
                 OrderAutomationSettingsStore::fileText(storedChoices()));
        QCOMPARE(rig.repository.calls.first(), u"events 10 0"_s);
    }

    void overlappingWritesLeaveTheNewestState_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::newRow("two dialog saves") << false;
        QTest::newRow("a dialog save beside a cursor write") << true;
    }
    void overlappingWritesLeaveTheNewestState()
    {
        QFETCH(bool, beside);
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        // Writes race on workers only now and then: a few rounds show it.
        for (int round = 1; round <= 30; ++round) {
            // A new latest id in each round, 13 in round 3 for example, gives the check a cursor
            // to write beside the save.
            rig.repository.eventBatch = {10 + round, {}};
            const OrderAutomationSettings shown = rig.controller->settings();
            std::optional<QCoro::Task<void>> check;
            std::optional<QCoro::Task<bool>> first;
            if (beside)
                check.emplace(rig.controller->checkNow());
            else
                first.emplace(rig.controller->saveSettings(shown.copyWith({.notificationVolume = 0.25})));
            // Started before the first one is awaited, so the two overlap. The volume alternates
            // between 0.6 and 0.7, so a write lost in one round cannot pass for the value of the
            // round before.
            auto second = rig.controller->saveSettings(shown.copyWith({.notificationVolume = round % 2 ? 0.6 : 0.7}));
            if (first)
                QVERIFY(VELNORA_AWAIT(std::move(*first)));
            QVERIFY(VELNORA_AWAIT(std::move(second)));
            if (check)
                VELNORA_AWAIT(std::move(*check));
            rig.settle();
            // Compared as file text, which covers the fields together: a save must not lose the
            // new cursor, and the cursor's write must not bring back the old volume.
            QCOMPARE(OrderAutomationSettingsStore::fileText(rig.stored()),
                     OrderAutomationSettingsStore::fileText(rig.controller->settings()));
        }
    }

    void signingOutDuringAnAutomaticPrintKeepsItsLedgerEntry()
    {
        Rig rig;
        HoldPoints holds;
        // Only the printer has hold points here, so arming number 0 stops the first job and
        // nothing before it.
        rig.printService.holds = &holds;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(7)};
        holds.arm(0);
        // Not awaited: the print is held further down and the test has to go on meanwhile.
        fireAndForget(rig.controller->initialize());
        QTRY_VERIFY(holds.isHolding()); // the job is with the printer
        QCOMPARE(rig.jobs(), 1);
        // As the dashboard signs out: the automation goes once its print has returned.
        rig.controller->dispose();
        // Disposing does not cancel a job that the printer already has. Destroying the controller
        // now would lose the ledger entry for it.
        QVERIFY(rig.controller->hasPrintInFlight());
        // Takes ownership, so the controller lives in the coroutine until its print has ended and
        // is destroyed after that.
        auto retire = [](std::unique_ptr<OrderAutomationController> automation) -> QCoro::Task<void> {
            co_await automation->finishPrintInFlight();
        };
        QCoro::Task<void> retiring = retire(std::move(rig.controller));
        // The next sign-in's load waits for the entry's write, which waits for the print.
        rig.make();
        QCoro::Task<void> nextStart = rig.controller->initialize();
        // The new controller must not load yet: it would read a ledger without 7 and print the
        // order again.
        QVERIFY(!rig.controller->isLoaded());
        holds.release();
        VELNORA_AWAIT(std::move(retiring));
        VELNORA_AWAIT(std::move(nextStart));
        rig.settle(); // the reconcile of its first check
        // The retiring automation made its printed call; the next sign-in found the entry and, its
        // list still showing the order unprinted, only repeated the call.
        QCOMPARE(rig.jobs(), 1);
        // One call from each of the two controllers. The fake list still shows 7 unprinted, so the
        // second one had to rely on the ledger entry.
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 2);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    // A submission that never answers ends at the print limit: the next sign-in, whose start waits
    // for the signed-out automation's print, loads and polls within one period, and prints the
    // order once; the given-up job never comes out.
    void aPrintThatNeverAnswersHoldsTheNextSignInOnlyToItsLimit()
    {
        Rig rig;
        // Comes before the settings are stored and the hold is armed, because it replaces the
        // printer controller and the automation.
        rig.limitPrintsOnTheTestClock();
        HoldPoints holds;
        rig.printService.holds = &holds;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.repository.activeOrders = {preparing(7)};
        // Without this the fake would go on showing 7 as unprinted after its printed call, and the
        // later checks would not show that the order is finished.
        rig.repository.keepsState = true;
        holds.arm(0);
        fireAndForget(rig.controller->initialize());
        QTRY_VERIFY(holds.isHolding()); // never released
        rig.controller->dispose();
        auto retire = [](std::unique_ptr<OrderAutomationController> automation) -> QCoro::Task<void> {
            co_await automation->finishPrintInFlight();
        };
        QCoro::Task<void> retiring = retire(std::move(rig.controller));
        rig.make();
        QCoro::Task<void> nextStart = rig.controller->initialize();

        // Moves the clock to the print limit in one step, which ends the held job without an
        // answer.
        rig.clock.advance(printSubmissionLimit);
        QTRY_VERIFY(retiring.isReady());
        QTRY_VERIFY(nextStart.isReady());
        QVERIFY(rig.controller->isLoaded());
        // Counted before the clock moves on, so that the comparison below shows a new read of the
        // feed and not one from the start.
        const qsizetype checks = rig.repository.calls.count(u"events 10 0"_s);
        rig.pass(OrderAutomationController::pollInterval);
        QTRY_VERIFY(rig.repository.calls.count(u"events 10 0"_s) > checks);

        // Two jobs were submitted for 7: the one given up at the limit, marked as aborted, and the
        // one of the next sign-in. Only the second leads to a printed call.
        QCOMPARE(rig.jobsOf(7), 2);
        QVERIFY(rig.printService.jobs.first().aborted);
        QVERIFY(!rig.printService.jobs.last().aborted);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 1);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    void aPrintByHandDuringAnAutomaticRunIsNotPrintedAgain_data()
    {
        QTest::addColumn<QString>("holdAt");
        // The automatic run prints 7 first and is stopped either in its call to the server or in
        // the write before it; 8 is still ahead of it.
        QTest::newRow("during the printed call") << u"printed 7"_s;
        QTest::newRow("during the ledger write") << u"write"_s;
    }
    void aPrintByHandDuringAnAutomaticRunIsNotPrintedAgain()
    {
        QFETCH(QString, holdAt);
        Rig rig;
        HoldPoints holds;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(rig.file());
        // Set after the start, so the writes made by initialize() pass freely. The hook acts on
        // the writer of the settings file, which the controller uses as well.
        writer->setBeforeWrite([&holds] { return holds.pass(u"write"_s); });
        rig.repository.holds = &holds;
        // A printer outage is over: two orders wait for their receipts.
        rig.repository.activeOrders = {preparing(7), preparing(8)};
        holds.armAt(holdAt);
        auto check = rig.controller->checkNow();
        QTRY_VERIFY(holds.isHolding());
        // The run has printed 7 and still has 8 in the list it read, now about to become outdated.
        QCOMPARE(rig.jobsOf(7), 1);
        // The staff print 8 from the page in the gap; its ledger entry may queue behind the held write.
        QCoro::Task<bool> byHand = rig.active->printByHand(*rig.printer, preparing(8));
        // With the write held, the print by hand cannot finish, because its own entry waits in the
        // same queue. Either state shows that its paper is out.
        QTRY_VERIFY(byHand.isReady() || writer->queuedOperations() > 0);
        QCOMPARE(rig.jobsOf(8), 1);
        holds.release();
        QVERIFY(VELNORA_AWAIT(std::move(byHand)));
        VELNORA_AWAIT(std::move(check));
        rig.settle();
        // The hook refers to `holds`, a local that is destroyed before the rig, so it is taken off
        // as soon as it is no longer needed.
        writer->setBeforeWrite({});
        // The run has to look again before each print. If it trusted its list, it would print 8 a
        // second time.
        QCOMPARE(rig.jobsOf(8), 1);
        QCOMPARE(rig.jobsOf(7), 1);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
        // A print by hand that failed does not count: the next run prints the order.
        rig.printService.answers = {false};
        // The printer refuses this one job, so nothing came out and nothing may be entered in the
        // ledger.
        QVERIFY(!VELNORA_AWAIT(rig.active->printByHand(*rig.printer, preparing(9))));
        rig.repository.activeOrders = {preparing(9)};
        rig.check();
        // One failed job by hand and one by the check.
        QCOMPARE(rig.jobsOf(9), 2);
    }

    // "Fiş Yazdır" on an accepted order whose printed call fails, then the panel closed and
    // started again with automatic printing on: the paper is in the printed ledger, so the new
    // start repeats only the call, from either order page, whatever the switch said when printed.
    void aPrintByHandWhoseCallFailedIsNotPrintedAgainAtTheNextStart_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("printingOn"); // automatic printing as the receipt was printed
        QTest::newRow("active page, automatic printing off") << u"active"_s << false;
        QTest::newRow("past page, automatic printing off") << u"past"_s << false;
        QTest::newRow("active page, automatic printing on") << u"active"_s << true;
    }
    void aPrintByHandWhoseCallFailedIsNotPrintedAgainAtTheNextStart()
    {
        QFETCH(QString, page);
        QFETCH(bool, printingOn);
        Rig rig;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = printingOn});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        // Accepted, on the active list and (once ready) the past one; no check has run since.
        const OrderPreview accepted = order(7, page == u"past" ? OrderPreviewStatus::ready : OrderPreviewStatus::preparing);
        // On both lists, so the same order can be printed from either page; the status chosen
        // above fits the page under test.
        rig.repository.activeOrders = {accepted};
        rig.repository.historyOrders = {accepted};
        rig.repository.fail(u"printed"_s, u"Sunucu hatası"_s); // answered 500
        // True although the server call fails: the result tells whether the paper came out.
        QVERIFY(VELNORA_AWAIT(rig.printByHand(page, accepted)));
        QCOMPARE(rig.jobsOf(7), 1);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 1);
        const std::optional<QString> shown =
            page == u"past" ? rig.past->errorMessage() : rig.active->errorMessage();
        // The page shows the failure itself; the automation has run no check since.
        QCOMPARE(shown, std::optional(u"Fiş yazdırıldı bilgisi sunucuya kaydedilemedi."_s));
        // Read now, because the next start clears the entry, and compared further down.
        const QList<qint64> entered = rig.stored().locallyPrintedOrderIds();

        rig.controller->dispose();
        rig.controller.reset();
        // Turns automatic printing on for the next start and keeps the stored ledger and cursor,
        // as if the user had changed only the switches.
        rig.store(rig.stored().copyWith({.autoAcceptEnabled = true, .autoPrintEnabled = true}));
        rig.repository.failures.clear();
        rig.startAgain();
        rig.initialize();
        QCOMPARE(rig.jobsOf(7), 1);
        // One call by the print by hand, refused, and one by the new start, recorded. The ledger
        // is then empty on disk and in memory.
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 2);
        QCOMPARE(entered, QList<qint64>{7});
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
        QCOMPARE(rig.controller->settings().locallyPrintedOrderIds(), QList<qint64>{});
    }

    // How a print by hand ends in the ledger, and what the automation's next checks make of it.
    void aPrintByHandEndsInTheLedger_data()
    {
        QTest::addColumn<bool>("shownPrinted"); // "Tekrar Fiş Yazdır"
        QTest::addColumn<bool>("paper");
        QTest::addColumn<bool>("callFails");
        QTest::addColumn<QList<qint64>>("entry");   // after the print by hand
        QTest::addColumn<int>("callsAtOnce");       // printed calls after a check right after it
        QTest::addColumn<int>("jobs");              // papers in the end
        QTest::addColumn<int>("calls");             // printed calls in the end
        // The simple case: one paper, one call, and nothing left for the automation to do.
        QTest::newRow("a first print, call recorded") << false << true << false << QList<qint64>{} << 1 << 1 << 1;
        // The refused call leaves 7 in the ledger. The check right after does not repeat it, the
        // one after the delay does, which makes 2 calls for one paper.
        QTest::newRow("a first print, call refused") << false << true << true << QList<qint64>{7} << 1 << 1 << 2;
        // The job by hand fails and makes no call. The next check prints the order itself, hence 2
        // jobs and a first call at once.
        QTest::newRow("no paper") << false << false << false << QList<qint64>{} << 1 << 2 << 1;
        QTest::newRow("a reprint, call recorded") << true << true << false << QList<qint64>{} << 1 << 1 << 1;
        // The list already shows the order as printed, so its entry is cleared without repeating
        // the refused call: 1 call to the end.
        QTest::newRow("a reprint, call refused") << true << true << true << QList<qint64>{7} << 1 << 1 << 1;
    }
    void aPrintByHandEndsInTheLedger()
    {
        QFETCH(bool, shownPrinted);
        QFETCH(bool, paper);
        QFETCH(bool, callFails);
        QFETCH(QList<qint64>, entry);
        QFETCH(int, callsAtOnce);
        QFETCH(int, jobs);
        QFETCH(int, calls);
        Rig rig;
        // The fake's list has to show 7 as printed after a recorded call, as a server would, so
        // that the later checks have nothing left to do.
        rig.repository.keepsState = true;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        const OrderPreview listed = order(7, OrderPreviewStatus::preparing, shownPrinted);
        rig.repository.activeOrders = {listed};
        if (callFails)
            rig.repository.fail(u"printed"_s, u"Sunucu hatası"_s);
        if (!paper)
            rig.printService.answers = {false};
        QCOMPARE(VELNORA_AWAIT(rig.active->printByHand(*rig.printer, listed)), paper);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), entry);
        // The controller's copy must follow the entry made by the page. Otherwise its next write
        // would remove the entry from the file.
        QCOMPARE(rig.controller->settings().locallyPrintedOrderIds(), entry);

        rig.check(); // a refused call is not repeated before the retry delay
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), callsAtOnce);
        rig.repository.failures.clear();
        rig.pass(OrderAutomationController::retryDelay);
        // The delay passes a second time to show that the numbers below are final and not a moment
        // on the way.
        rig.pass(OrderAutomationController::retryDelay); // nothing more comes of it
        QCOMPARE(rig.jobsOf(7), jobs);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), calls);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    // A check that runs while a print by hand is at the printer, writing its entry or making its
    // call leaves the order to it; the call it leaves unanswered is repeated after the delay.
    void aCheckDuringAPrintByHandLeavesTheOrderToIt_data()
    {
        QTest::addColumn<QString>("holdAt");
        QTest::addColumn<int>("callsDuring");
        // The hold points follow the order of a print by hand: the printer, the ledger entry, then
        // the call. Only in the last one has the call been made when the check runs.
        QTest::newRow("at the printer") << u"print online-C7.pdf"_s << 0;
        QTest::newRow("writing the entry") << u"write"_s << 0;
        QTest::newRow("during the printed call") << u"printed 7"_s << 1;
    }
    void aCheckDuringAPrintByHandLeavesTheOrderToIt()
    {
        QFETCH(QString, holdAt);
        QFETCH(int, callsDuring);
        Rig rig;
        HoldPoints holds;
        rig.repository.keepsState = true;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(rig.file());
        writer->setBeforeWrite([&holds] { return holds.pass(u"write"_s); });
        rig.repository.holds = &holds;
        rig.printService.holds = &holds;
        rig.repository.activeOrders = {preparing(7)};
        rig.repository.fail(u"printed"_s, u"Sunucu hatası"_s);

        holds.armAt(holdAt);
        QCoro::Task<bool> byHand = rig.active->printByHand(*rig.printer, preparing(7));
        QTRY_VERIFY(holds.isHolding());
        // 7 is on the list, accepted and unprinted, so nothing but the knowledge of the print
        // under way keeps this check from printing it.
        rig.check();
        QCOMPARE(rig.jobsOf(7), 1);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), callsDuring);
        holds.release();
        QVERIFY(VELNORA_AWAIT(std::move(byHand)));
        writer->setBeforeWrite({});
        // The call failed, so the entry stays for the automation to finish.
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{7});

        rig.repository.failures.clear();
        // The server would answer now, but the clock has not moved and the delay counts from the
        // failed call, so no second one is made.
        rig.check();
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 1);
        // After the delay the call is repeated and recorded, which removes the entry; the paper is
        // still the single one from the page.
        rig.pass(OrderAutomationController::retryDelay);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), 2);
        QCOMPARE(rig.jobsOf(7), 1);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    // The window closed while a print by hand is between its paper and its entry, or waits for
    // its printed call: the end of the run waits for it, the entry is on disk, the next sign-in's
    // load waits for it, and the next start repeats at most the call.
    void closingDuringAPrintByHandKeepsItsEntry_data()
    {
        QTest::addColumn<QString>("holdAt");
        QTest::addColumn<bool>("callFails");
        QTest::addColumn<int>("calls"); // printed calls in the end
        // A refused call is repeated by the next start, which makes 2. In the last row the server
        // has recorded the print and the next start has nothing to repeat.
        QTest::newRow("before the entry is written, call refused") << u"write"_s << true << 2;
        QTest::newRow("during the printed call, call refused") << u"printed 7"_s << true << 2;
        QTest::newRow("during the printed call, call recorded") << u"printed 7"_s << false << 1;
    }
    void closingDuringAPrintByHandKeepsItsEntry()
    {
        QFETCH(QString, holdAt);
        QFETCH(bool, callFails);
        QFETCH(int, calls);
        Rig rig;
        HoldPoints holds;
        rig.repository.keepsState = true;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(rig.file());
        writer->setBeforeWrite([&holds] { return holds.pass(u"write"_s); });
        rig.repository.holds = &holds;
        rig.repository.activeOrders = {preparing(7)};
        if (callFails)
            rig.repository.fail(u"printed"_s, u"Sunucu hatası"_s);

        holds.armAt(holdAt);
        QCoro::Task<bool> byHand = rig.active->printByHand(*rig.printer, preparing(7));
        QTRY_VERIFY(holds.isHolding());
        QCOMPARE(rig.jobsOf(7), 1);
        // As the dashboard closes: the lists and the automation are disposed, and the automation
        // goes once the print has ended in its ledger.
        rig.active->dispose();
        // Both are disposed while the print is held; the entry must be written all the same.
        rig.controller->dispose();
        QVERIFY(rig.controller->hasPrintInFlight());
        // The work is registered under this text, so the end of the run can wait for it. The text
        // has to match the one given where it is registered.
        QVERIFY(ExitWork::instance().pending().contains(u"print by hand and its printed call"_s));
        auto retire = [](std::unique_ptr<OrderAutomationController> automation) -> QCoro::Task<void> {
            co_await automation->finishPrintInFlight();
        };
        QCoro::Task<void> retiring = retire(std::move(rig.controller));
        // Destroys the old page controllers while the print by hand is still held, so the print
        // must be able to finish without them.
        rig.makeLists();
        rig.make();
        QCoro::Task<void> nextStart = rig.controller->initialize();
        // The load waits for the print's entry, or the new controller would take over a ledger
        // without 7.
        QVERIFY(!rig.controller->isLoaded());
        holds.release();
        holds.armAt(u"events 10 0"_s); // the next start's first check waits until the first run has ended
        QVERIFY(VELNORA_AWAIT(std::move(byHand)));
        VELNORA_AWAIT(std::move(retiring));
        // Taken off before the next start goes on, whose own writes need not be held.
        writer->setBeforeWrite({});
        QVERIFY(!ExitWork::instance().pending().contains(u"print by hand and its printed call"_s));
        // The entry is there even in the row where the call was recorded: the disposed automation
        // no longer clears it. The next start does so once its list shows the order as printed.
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{7});
        QTRY_VERIFY(holds.isHolding());
        // The next start is stopped at its first feed read, so the failure can be lifted before it
        // repeats the call.
        rig.repository.failures.clear();
        holds.release();
        VELNORA_AWAIT(std::move(nextStart));
        rig.settle(); // the reconcile of its first check
        QCOMPARE(rig.jobsOf(7), 1);
        QCOMPARE(rig.repository.calls.count(u"printed 7"_s), calls);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    void aListReadBeforeAStaffActionDoesNotUndoIt_data()
    {
        QTest::addColumn<int>("action"); // 0 accept, 1 mark ready, 2 reject
        QTest::addColumn<QString>("shown");
        // An accepted order stays on the page with its new status; one marked ready or rejected
        // leaves the active list, so the expected signature is empty.
        QTest::newRow("accept") << 0 << u"11:preparing:false"_s;
        QTest::newRow("mark ready") << 1 << QString();
        QTest::newRow("reject") << 2 << QString();
    }
    void aListReadBeforeAStaffActionDoesNotUndoIt()
    {
        QFETCH(int, action);
        QFETCH(QString, shown);
        Rig rig;
        HoldPoints holds;
        rig.repository.keepsState = true;
        rig.repository.holds = &holds;
        // Acceptance is on, so a stale list that still shows 11 waiting would lead to a second
        // acceptance if the automation believed it.
        rig.storeCursor(10, {.autoAcceptEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        const OrderPreview before = action == 0 ? order(11) : preparing(11);
        rig.repository.activeOrders = {before};
        // The page needs the order too, because the actions below change the page's list.
        rig.active->replaceOrders({before});
        rig.repository.eventBatch = {11, {before}};

        holds.armAt(u"active"_s);
        auto check = rig.controller->checkNow();
        QTRY_VERIFY(holds.isHolding()); // the list is read: 11 as before
        if (action == 2) {
            // A rejection goes by the id, the other two actions by the order as it was shown.
            VELNORA_AWAIT(rig.active->reject(11, OrderRejection{}));
        } else {
            if (action == 0)
                rig.controller->markOrderAccepted(11); // as the page does before it sends the acceptance
            // Moves the order one state on: a waiting one is accepted, one in preparation becomes
            // ready. That is why the same call serves both actions.
            QVERIFY(VELNORA_AWAIT(rig.active->updateStatus(before)));
        }
        holds.release();
        VELNORA_AWAIT(std::move(check));
        rig.settle();

        // The list in hand was older than the staff's action, so it brought neither an automatic
        // acceptance nor an alarm, and no message about a failure.
        QVERIFY(!rig.repository.calls.contains(u"status 11 1 1"_s));
        QVERIFY(!rig.controller->isRinging(11));
        QCOMPARE(rig.controller->statusMessage(), std::nullopt);
        QCOMPARE(OrderAutomationController::changeSignature(rig.active->orders()), shown);
        // The next check's fresh list applies as usual.
        rig.repository.activeOrders = {preparing(12)};
        // The record of the change protects the order only from lists requested before it. A newer
        // list is taken as it is, with 12 in place of 11.
        rig.check();
        QCOMPARE(OrderAutomationController::changeSignature(rig.active->orders()), u"12:preparing:false"_s);
    }

    void aFreshDevicesStartFailuresShowTheirText_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cursor");
        // A failed bootstrap leaves the cursor at 0, so the device still counts as fresh. In the
        // second row the bootstrap has stored 30 before the active list fails.
        QTest::newRow("the bootstrap") << u"events"_s << u"Sipariş bildirim bağlantısı başlatılamadı."_s << qint64(0);
        QTest::newRow("the first reconcile") << u"active"_s << u"Aktif siparişler başlangıçta eşitlenemedi."_s
                                             << qint64(30);
    }
    void aFreshDevicesStartFailuresShowTheirText()
    {
        QFETCH(QString, failing);
        QFETCH(QString, text);
        QFETCH(qint64, cursor);
        Rig rig;
        rig.repository.eventBatch = {30, {}};
        rig.repository.fail(failing, u"Sunucu hatası"_s);
        rig.initialize();
        QCOMPARE(rig.controller->statusMessage(), text);
        QCOMPARE(rig.stored().lastSeenOrderId(), cursor);
        rig.repository.failures.clear();
        rig.pass(5s); // the poll still started
        QCOMPARE(rig.controller->statusMessage(), std::nullopt);
    }

    // Checks do not queue up: one that is asked for while another runs is dropped, because the
    // next tick comes soon anyway.
    void aTickOrRefreshDuringACheckReturnsAtOnce()
    {
        Rig rig;
        rig.storeCursor(10);
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        rig.repository.hold();
        auto running = rig.controller->checkNow();
        QVERIFY(rig.controller->isChecking());
        auto refresh = rig.controller->checkNow();
        QVERIFY(refresh.isReady()); // not queued behind the running check
        rig.clock.advance(5s);       // a tick
        // Two ticks fall into the held check and must leave nothing behind to run after the
        // release.
        rig.clock.advance(5s);
        rig.repository.release();
        VELNORA_AWAIT(std::move(running));
        rig.settle();
        QCOMPARE(rig.repository.calls.count(u"events 10 0"_s), 2); // the start's and the running one
    }

    // Accepting and printing run beside the feed: whichever step of a reconcile is slow, the next
    // order's toast and alarm come with the next tick.
    void aSlowReconcileStepHoldsBackNoAnnouncement_data()
    {
        QTest::addColumn<QString>("holdAt");
        // Each row names one await of a reconcile, from reading the list to telling the server
        // about the receipt.
        QTest::newRow("the active read") << u"active"_s;
        QTest::newRow("the returns watch") << u"returns"_s;
        QTest::newRow("the acceptance") << u"status 11 1 1"_s;
        QTest::newRow("the print") << u"print online-C11.pdf"_s;
        QTest::newRow("the ledger write") << u"write 2"_s; // the first is the cursor's
        QTest::newRow("the printed call") << u"printed 11"_s;
    }
    void aSlowReconcileStepHoldsBackNoAnnouncement()
    {
        QFETCH(QString, holdAt);
        Rig rig;
        HoldPoints holds;
        // An acceptance or a recorded print has to show in the next list, or the second order's
        // reconcile would treat 11 as unfinished.
        rig.repository.keepsState = true;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        rig.pass(25s); // the returns watch is due at the next tick
        int writes = 0;
        const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(rig.file());
        // The writes are numbered from here, so a row can pick the second one: "write 1" stores
        // the cursor and "write 2" the ledger entry.
        writer->setBeforeWrite([&holds, &writes] { return holds.pass(u"write "_s + QString::number(++writes)); });
        rig.repository.holds = &holds;
        rig.printService.holds = &holds;

        rig.repository.activeOrders = {order(11)};
        rig.repository.eventBatch = {11, {order(11)}};
        holds.armAt(holdAt);
        rig.clock.advance(5s);
        QTRY_VERIFY(holds.isHolding());
        // 11 was announced before the held step was reached, so the feed does not wait for its own
        // reconcile.
        QCOMPARE(rig.alarmCalls(), (QStringList{"toast 11", "start 11 10000"}));

        // 12 arrives while the step is stuck, in the feed as well as on the list.
        rig.repository.activeOrders.append(order(12));
        rig.repository.eventBatch = {12, {order(12)}};
        rig.clock.advance(OrderAutomationController::pollInterval);
        QTRY_COMPARE(rig.alarmCalls(), (QStringList{"toast 11", "start 11 10000", "toast 12", "start 12 10000"}));
        QCOMPARE(rig.controller->unseenOrderCount(), 2);
        // Still held, so the announcement of 12 cannot have waited for the step to end.
        QVERIFY(holds.isHolding());

        holds.release();
        rig.settle();
        writer->setBeforeWrite({});
        rig.pass(5s); // the next reconcile takes the new order
        // One receipt and one acceptance for each order: neither the held step nor the checks
        // meanwhile led to work done twice.
        QCOMPARE(rig.jobsOf(11), 1);
        QCOMPARE(rig.jobsOf(12), 1);
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), 1);
        QCOMPARE(rig.repository.calls.count(u"status 12 1 1"_s), 1);
        QCOMPARE(rig.stored().lastSeenOrderId(), 12);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    // The first reconcile runs beside the poll: while its prints hang at the printer, an order
    // that comes right after the start is announced at the first tick, and each receipt comes
    // out once when the printer answers.
    void theFirstReconcilesPrintsHoldBackNoAnnouncement_data()
    {
        QTest::addColumn<qint64>("cursor");
        // With 10 stored the start goes on from the cursor; with 0 it bootstraps to 10 first. In
        // both rows 12 is then new.
        QTest::newRow("a remembered session") << qint64(10);
        QTest::newRow("a first sign-in") << qint64(0);
    }
    void theFirstReconcilesPrintsHoldBackNoAnnouncement()
    {
        QFETCH(qint64, cursor);
        Rig rig;
        rig.limitPrintsOnTheTestClock(); // only the release ends the held print
        HoldPoints holds;
        rig.printService.holds = &holds;
        rig.repository.keepsState = true;
        rig.storeCursor(cursor, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        // Three receipts wait from before the start, and the first is held at the printer, so 8
        // and 9 wait behind it.
        rig.repository.activeOrders = {preparing(7), preparing(8), preparing(9)};
        holds.armAt(u"print online-C7.pdf"_s);
        QCoro::Task<void> start = rig.controller->initialize();
        QTRY_VERIFY(holds.isHolding());

        rig.repository.eventBatch = {12, {order(12)}};
        rig.repository.activeOrders.append(order(12));
        rig.clock.advance(OrderAutomationController::pollInterval);
        QTRY_VERIFY(rig.alarmCalls().contains(u"toast 12"_s));
        QCOMPARE(rig.controller->unseenOrderCount(), 1);
        QVERIFY(rig.controller->isRinging(12));
        // initialize() has returned although the first reconcile still prints, which is what lets
        // the poll run.
        QVERIFY(start.isReady());
        QVERIFY(holds.isHolding());

        holds.release();
        rig.settle();
        for (const qint64 id : {7, 8, 9}) {
            QCOMPARE(rig.jobsOf(id), 1);
            QCOMPARE(rig.repository.calls.count(u"printed %1"_s.arg(id)), 1);
        }
        rig.pass(OrderAutomationController::pollInterval); // the next reconcile takes the new order
        QCOMPARE(rig.jobsOf(12), 1);
        // Counted once more after another reconcile, since the list read by that one must not
        // bring the first three receipts out again.
        for (const qint64 id : {7, 8, 9})
            QCOMPARE(rig.jobsOf(id), 1);
        QCOMPARE(rig.stored().locallyPrintedOrderIds(), QList<qint64>{});
    }

    // With acceptance off, a reconcile stops only the alarms that began before its list was
    // requested: an order announced while the list was being read keeps ringing.
    void aListRequestedBeforeAnAlarmBeganLeavesItRinging()
    {
        Rig rig;
        HoldPoints holds;
        rig.repository.keepsState = true;
        rig.repository.holds = &holds;
        rig.storeCursor(10);
        rig.repository.eventBatch = {11, {order(11)}};
        rig.repository.activeOrders = {order(11)};
        rig.initialize();
        QVERIFY(rig.controller->isRinging(11));

        // 11 is accepted on another device; the next list is requested and held.
        rig.repository.activeOrders = {preparing(11)};
        holds.armAt(u"active"_s);
        // Returns although the reconcile it started is held at the list: the check itself ends
        // with the announcements.
        VELNORA_AWAIT(rig.controller->checkNow());
        QTRY_VERIFY(holds.isHolding());
        // A check meanwhile announces 12, which that list cannot show.
        rig.repository.activeOrders.append(order(12));
        rig.repository.eventBatch = {12, {order(12)}};
        // The feed is read again while the older reconcile is still open, so the alarm of 12
        // begins after that list was requested.
        VELNORA_AWAIT(rig.controller->checkNow());
        QVERIFY(rig.controller->isRinging(12));

        holds.release();
        rig.settle();
        // The held list does not show 12. Taking that as the end of its wait would silence an
        // order that nobody has seen.
        QVERIFY(rig.controller->isRinging(12));
        QVERIFY(!rig.controller->isRinging(11));
        // The first two entries, the toast and the alarm of 11, belong to the start and are
        // skipped.
        QCOMPARE(rig.alarmCalls().mid(2), (QStringList{"toast 12", "start 12", "stop 11"}));
        rig.check(); // a list that shows 12 waiting: it rings on, not started twice
        QVERIFY(rig.controller->isRinging(12));
        QCOMPARE(rig.alarmCalls().mid(2), (QStringList{"toast 12", "start 12", "stop 11"}));
    }

    // A switch turned on while a check runs waits for the next check: the list in hand may be
    // older than the change. Turned off, it stops at once.
    void aSwitchChangedDuringACheck_data()
    {
        QTest::addColumn<bool>("acceptBefore");
        QTest::addColumn<bool>("printBefore");
        QTest::addColumn<bool>("acceptAfter");
        QTest::addColumn<bool>("printAfter");
        QTest::addColumn<int>("heldAccepts");
        QTest::addColumn<int>("heldJobs");
        QTest::addColumn<int>("nextJobs");
        // `heldAccepts` and `heldJobs` count what the held check did, `nextJobs` the receipts
        // after one more check. Here acceptance was on before and after, so 11 is accepted at
        // once, but its receipt waits for the next check.
        QTest::newRow("printing on") << true << false << true << true << 1 << 0 << 1;
        // Neither switch was on when the check began, so it does nothing; the next check both
        // accepts and prints.
        QTest::newRow("acceptance and printing on") << false << false << true << true << 0 << 0 << 1;
        // Printing is turned off before the held check comes to it, so 11 is accepted and not
        // printed, then or later.
        QTest::newRow("printing off") << true << true << true << false << 1 << 0 << 0;
        QTest::newRow("acceptance and printing off") << true << true << false << false << 0 << 0 << 0;
    }
    void aSwitchChangedDuringACheck()
    {
        QFETCH(bool, acceptBefore);
        QFETCH(bool, printBefore);
        QFETCH(bool, acceptAfter);
        QFETCH(bool, printAfter);
        QFETCH(int, heldAccepts);
        QFETCH(int, heldJobs);
        QFETCH(int, nextJobs);
        Rig rig;
        HoldPoints holds;
        rig.repository.keepsState = true;
        rig.repository.holds = &holds;
        rig.storeCursor(10, {.autoAcceptEnabled = acceptBefore, .autoPrintEnabled = printBefore});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        rig.repository.activeOrders = {order(11)};
        rig.repository.eventBatch = {11, {order(11)}};

        holds.armAt(u"active"_s);
        QCoro::Task<void> check = rig.controller->checkNow();
        QTRY_VERIFY(holds.isHolding()); // the list is fetched: 11 waits
        const OrderAutomationSettings chosen =
            rig.controller->settings().copyWith({.autoAcceptEnabled = acceptAfter, .autoPrintEnabled = printAfter});
        // Saved while the list is held. A save does not wait for the reconcile to end, so the new
        // choice is in force before the list is worked on.
        QVERIFY(VELNORA_AWAIT(rig.controller->saveSettings(chosen)));
        holds.release();
        VELNORA_AWAIT(std::move(check));
        rig.settle();
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), heldAccepts);
        QCOMPARE(rig.jobsOf(11), heldJobs);
        QCOMPARE(rig.stored().autoPrintEnabled(), printAfter);

        rig.check(); // reads the list afresh
        // The total of both checks: an acceptance made by the held check is not repeated, since
        // the list now shows 11 in preparation.
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), acceptAfter ? 1 : 0);
        QCOMPARE(rig.jobsOf(11), nextJobs);
    }

    // A refused acceptance (the order was handled elsewhere or cancelled) prints nothing while
    // the lists show the order waiting; a failure of the server or the network, a lost session,
    // a time-out or a rate limit leaves the print to go on.
    void aRefusedAcceptanceIsNotPrinted_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<int>("heldJobs");
        // The server answered that the order cannot be accepted, so a receipt might send the
        // kitchen to work on a cancelled order. The same holds for 404.
        QTest::newRow("409 handled elsewhere") << 409 << 0;
        QTest::newRow("404 gone") << 404 << 0;
        // This answer and those below say nothing about the order itself, so its receipt comes out
        // although the acceptance will be tried again.
        QTest::newRow("500 server failure") << 500 << 1;
        QTest::newRow("401 session lost") << 401 << 1;
        QTest::newRow("408 time-out") << 408 << 1;
        QTest::newRow("429 rate limit") << 429 << 1;
        QTest::newRow("no answer") << 0 << 1;
    }
    void aRefusedAcceptanceIsNotPrinted()
    {
        QFETCH(int, status);
        QFETCH(int, heldJobs);
        Rig rig;
        rig.repository.keepsState = true;
        rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
        rig.repository.eventBatch = {10, {}};
        rig.initialize();
        rig.repository.activeOrders = {order(11)};
        rig.repository.eventBatch = {11, {order(11)}};
        // A status of 0 in the table stands for no answer at all: the exception then carries no
        // status code.
        const ApiException failure = status ? ApiException(u"Sipariş bu duruma geçirilemez."_s, status)
                                            : ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
        rig.repository.failures.insert(u"status"_s, std::make_exception_ptr(failure));
        rig.check();
        QCOMPARE(rig.controller->statusMessage(), u"Sipariş #C11 otomatik kabul edilemedi; yeniden denenecek."_s);
        // The refusal decides about the receipt, while the message to the staff is the same in all
        // rows.
        QCOMPARE(rig.jobsOf(11), heldJobs);
        // Within the retry delay, while the list still shows it waiting, the refusal holds.
        rig.check();
        QCOMPARE(rig.jobsOf(11), heldJobs);

        // The next list decides: the order was accepted on another device.
        rig.repository.failures.clear();
        for (OrderPreview &listed : rig.repository.activeOrders)
            listed.status = OrderPreviewStatus::preparing;
        // The list now shows 11 in preparation, so the refusal no longer counts. The refused rows
        // print here for the first time, the others had their receipt before, and either way there
        // is 1 job.
        rig.check();
        QCOMPARE(rig.jobsOf(11), 1);
        QCOMPARE(rig.repository.calls.count(u"status 11 1 1"_s), 1);
    }

    void overlappingCallsKeepTheInvariants_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // A check is held at each await of its feed read and announcements, then of its reconcile.
        const QStringList held = {u"a check and its reconcile"_s, u"saveSettings"_s, u"a hand print"_s,
                                  u"an accept from the page"_s};
        // dispose() and checkNow() stand only on this side: they are run into the gap of a held
        // action and are not held themselves.
        const QStringList run = {u"checkNow"_s,     u"saveSettings"_s,           u"markOrderAccepted"_s,
                                 u"a hand print"_s, u"an accept from the page"_s, u"dispose"_s};
        // 4 held actions with 6 others each make 24 rows.
        for (const QString &first : held) {
            for (const QString &second : run)
                QTest::addRow("%s, then %s", qPrintable(first), qPrintable(second)) << first << second;
        }
    }
    void overlappingCallsKeepTheInvariants()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The first call is held at each of its awaits in turn until it passes none.
        for (int point = 0;; ++point) {
            // Everything is built anew for each point, because a run leaves orders accepted,
            // receipts printed and perhaps a disposed controller.
            Rig rig;
            HoldPoints holds;
            rig.repository.keepsState = true;
            rig.repository.holds = &holds;
            rig.printService.holds = &holds;
            rig.storeCursor(10, {.autoAcceptEnabled = true, .autoPrintEnabled = true});
            rig.repository.eventBatch = {10, {}};
            rig.initialize();
            const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(rig.file());
            writer->setBeforeWrite([&holds] { return holds.pass(u"write"_s); });
            // 7 needs only a receipt, 11 an acceptance and a receipt, so the two cover both kinds
            // of automatic work.
            rig.repository.activeOrders = {preparing(7), order(11)};
            rig.repository.eventBatch = {11, {order(11)}};
            // The page has to show both orders, since the actions of the staff look them up there
            // and do nothing for an order that is not listed.
            rig.active->replaceOrders(rig.repository.activeOrders);

            // Arms the hold point that is passed as number `point`, counted from 0, so the loop
            // walks through the awaits one by one.
            holds.arm(point);
            QCoro::Task<void> held = act(rig, first);
            QTRY_VERIFY(holds.isHolding() || held.isReady());
            // The action ran to its end without reaching that number, so its awaits are used up.
            // At least one must have been held before, or the row would have tested nothing.
            if (!holds.isHolding()) {
                VELNORA_AWAIT(std::move(held));
                QVERIFY(point > 0);
                break;
            }
            // Kept for the failure text, which otherwise would not tell at which await the two
            // actions collided.
            const QString at = *holds.heldAt;
            QCoro::Task<void> other = act(rig, second);
            // It runs to its end, or to a write queued behind the held one.
            QTRY_VERIFY(other.isReady() || writer->queuedOperations() > 0);
            // The first action goes on with what it knew before the second one ran, which is where
            // a missing second look at the state would show.
            holds.release();
            VELNORA_AWAIT(std::move(held));
            VELNORA_AWAIT(std::move(other));
            rig.settle(); // a reconcile the second call started
            // A second action may have disposed the controller during a print, and that print
            // still has an entry to write before the file is compared.
            VELNORA_AWAIT(rig.controller->finishPrintInFlight());

            const QByteArray where = (u"held at "_s + at).toUtf8();
            // File and memory must agree whatever the order of the writes was.
            QVERIFY2(OrderAutomationSettingsStore::fileText(rig.stored()) ==
                         OrderAutomationSettingsStore::fileText(rig.controller->settings()),
                     where.constData());
            QVERIFY2(rig.jobsOf(11) <= 1, where.constData());
            QVERIFY2(rig.repository.calls.count(u"status 11 1 1"_s) <= 1, where.constData());
            // Without a print by hand 7 gets one receipt at most. If the staff asked for one, it
            // may come on top of those already out, but the automation must not add another after
            // it.
            QVERIFY2(rig.jobsOf(7) <= (rig.handPrinted ? rig.jobsBeforeHandPrint + 1 : 1), where.constData());
            // -1 when the page sent no acceptance. Otherwise the search goes on from that place,
            // because an automatic acceptance after the staff's would be a second one for the same
            // order.
            const qsizetype staffAccept = rig.repository.calls.indexOf(u"status 11 1 0"_s);
            if (staffAccept >= 0) {
                QVERIFY2(rig.repository.calls.indexOf(u"status 11 1 1"_s, staffAccept) < 0, where.constData());
                QVERIFY2(!rig.controller->isRinging(11), where.constData());
            }
            // The hook refers to this round's `holds`, which ends here.
            writer->setBeforeWrite({});
        }
    }

    void marksOrdersSeen()
    {
        Rig rig;
        // The alarm is off, as the count of unseen orders does not need it and here only
        // notifications are counted.
        rig.storeCursor(10, {.alarmEnabled = false});
        rig.repository.eventBatch = {12, {order(11), order(12)}};
        rig.initialize();
        QCOMPARE(rig.controller->unseenOrderCount(), 2);
        const int notified = rig.statusTrail.size();
        rig.controller->markOrdersSeen();
        rig.controller->markOrdersSeen();
        QCOMPARE(rig.controller->unseenOrderCount(), 0);
        // Two calls, one notification: the second finds the count at 0 already and stays quiet.
        QCOMPARE(rig.statusTrail.size(), notified + 1);
    }
};

VELNORA_TEST_MAIN(TestOrderAutomationController)
#include "tst_order_automation_controller.moc"
