/*
 * Drives a PrinterController against a fake print service that records each job, and checks what
 * was sent, what the controller reports and which calls it refuses. Settings go through the real
 * settings store, so a test that wants a stored printer or copy count has to save it before
 * initialize() runs. Hold points stop the service in the middle of a listing or a copy, and a
 * manual clock moves the print limit, so overlaps and timeouts happen without real waiting. A held
 * step has to be armed before the call that reaches it and released before the test ends. The
 * outcome is read from the result of the call, lastError(), the busy flags and the number of
 * changed signals.
 */
#include "core/async/exit_work.h"
#include "features/printing/data/printer_settings_store.h"
#include "features/printing/presentation/printer_controller.h"

#include "await_result.h"
#include "fake_print_service.h"
#include "hold_points.h"
#include "manual_clock.h"
#include "pdf_tools.h"
#include "test_environment.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

using namespace std::chrono_literals;

// The text reported when the service answers false for a copy within the print limit. A copy
// cancelled after the limit gives timedOutText instead.
const QString cancelledText = QStringLiteral("Yazdırma işlemi yazıcı tarafından iptal edildi.");
const QString timedOutText = QStringLiteral("Fiş yazdırılamadı: Yazıcı zamanında yanıt vermedi.");
// Key under which ExitWork lists a copy that has not ended. It has to match the controller's text
// exactly: with a different string the count would be 0 in every row, and the rows expecting 0
// would pass without checking anything.
const QString copyOnItsWay = QStringLiteral("receipt copy on its way to the printer");

// Only the platform code varies, because it decides between the table and the online receipt. The
// table name is filled in for online orders too, so a test can check that it stays off their
// receipt. The total agrees with the single line: 2 x 120 = 240.
OrderPreview sampleOrder(const QString &platformCode)
{
    OrderPreview order;
    order.id = 77;
    order.code = QStringLiteral("GT5Ş");
    order.number = QStringLiteral("55120");
    order.platform = QStringLiteral("Getir");
    order.platformCode = platformCode;
    order.restaurant = QStringLiteral("Çınaraltı Kebap");
    order.customer = QStringLiteral("Özlem Işık");
    order.tableName = QStringLiteral("Teras 2");
    order.createdAt = QStringLiteral("19.08.2026 21:10");
    order.total = 240;
    OrderPreviewItem item;
    item.name = QStringLiteral("Lahmacun");
    item.quantity = 2;
    item.unitPrice = 120;
    order.items = {item};
    return order;
}

// An empty optional means that no printer is stored for that kind of receipt, which leaves the
// controller to pick one. Copies are counted separately for table and online receipts.
PrinterSettings storedSettings(std::optional<QString> table, std::optional<QString> online, int tableCopies = 1,
                               int onlineCopies = 1)
{
    return PrinterSettings(table, online, QStringLiteral("Çınaraltı"), ReceiptPaperWidth::mm80,
                           ReceiptMarginSize::standard, ReceiptFontSize::normal, tableCopies, onlineCopies);
}

// A controller over the fake service, initialised from `settings` written to the settings file.
// Its print limit runs on a manual clock.
struct Fixture {
    // The order of these members matters. The environment is built first and destroyed last, and
    // the service and the clock outlive the controller that was given them.
    TestEnvironment environment;
    FakePrintService service;
    ManualClock clock;
    PrinterController controller{service, PrinterControllerOptions{&clock}};

    // The printer list and the settings file have to be in place before initialize() reads them.
    // Without `settings` nothing is written, and the controller starts with no settings file from
    // this fixture.
    explicit Fixture(const QList<InstalledPrinter> &printers,
                     const std::optional<PrinterSettings> &settings = std::nullopt)
    {
        service.printers = printers;
        if (settings)
            VELNORA_AWAIT(PrinterSettingsStore().save(*settings));
        VELNORA_AWAIT(controller.initialize());
    }
};

// "Mutfak" is available but not the default, "Kasa" is the default. A job that arrives at "Mutfak"
// therefore proves that the stored printer was used, since the fallback would have picked "Kasa".
QList<InstalledPrinter> twoPrinters()
{
    return {printerNamed(QStringLiteral("Mutfak"), QStringLiteral("Mutfak Yazıcısı"), false, true),
            printerNamed(QStringLiteral("Kasa"), QStringLiteral("Kasa Yazıcısı"), true, true)};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields, so tests share no state through it.
class TestPrinterController : public QObject {
    Q_OBJECT
private slots:
    void initializesAndSortsPrinters()
    {
        TestEnvironment environment;
        FakePrintService service;
        // Default printers come first, then the rest by name. Being available does not move a
        // printer up: "bar" is available and still sorts after the unavailable "Alpha".
        service.printers = {printerNamed(QStringLiteral("b"), QStringLiteral("bar"), false, true),
                            printerNamed(QStringLiteral("Z"), QStringLiteral("Zeta"), true, false),
                            printerNamed(QStringLiteral("A"), QStringLiteral("Alpha"), false, false),
                            printerNamed(QStringLiteral("a"), QStringLiteral("ALPHA 2"), true, true)};
        PrinterController controller(service);
        // Before initialize() the controller already counts as loading and answers with the
        // default settings, so a reader that comes early gets usable values.
        QVERIFY(controller.loading());
        QCOMPARE(controller.settings(), PrinterSettings::defaults());
        QSignalSpy changed(&controller, &PrinterController::changed);
        VELNORA_AWAIT(controller.initialize());
        QVERIFY(!controller.loading());
        QCOMPARE(changed.count(), 2); // loading on, loading off
        QStringList order;
        for (const InstalledPrinter &printer : controller.printers())
            order.append(printer.url);
        QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("b")}));
    }

    // A failed listing replaces the two known printers with an empty list instead of keeping the
    // old one. The error is a fixed prefix followed by the service's own text.
    void listFailureEmptiesTheList()
    {
        Fixture fixture(twoPrinters());
        QCOMPARE(fixture.controller.printers().size(), 2);
        fixture.service.listFailure = QStringLiteral("Scheduler is not running.");
        QSignalSpy changed(&fixture.controller, &PrinterController::changed);
        VELNORA_AWAIT(fixture.controller.refreshPrinters());
        QVERIFY(fixture.controller.printers().isEmpty());
        QCOMPARE(*fixture.controller.lastError(),
                 QStringLiteral("Bilgisayara bağlı yazıcılar alınamadı: Scheduler is not running."));
        // One signal for the start and one for the end. The emptied list and the error come with
        // the second and have no signal of their own.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!fixture.controller.refreshing());
        // A user refresh clears the old error.
        fixture.service.listFailure.reset();
        VELNORA_AWAIT(fixture.controller.refreshPrinters());
        QVERIFY(!fixture.controller.lastError());
    }

    // Gives the order of choice: the stored printer if it is listed, then the default, then the
    // first available one, then none. Availability counts only in the third step. In the second
    // row "Salon" is available, yet the unavailable default "Kasa" is chosen. An empty string
    // stands for no printer, both as input and as expectation.
    void effectivePrinter_data()
    {
        QTest::addColumn<QList<InstalledPrinter>>("printers");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const InstalledPrinter offline = printerNamed(QStringLiteral("Bar"), QStringLiteral("Bar"), false, false);
        const InstalledPrinter fallback = printerNamed(QStringLiteral("Salon"), QStringLiteral("Salon"), false, true);
        const InstalledPrinter standard = printerNamed(QStringLiteral("Kasa"), QStringLiteral("Kasa"), true, false);
        QTest::newRow("stored, listed though unavailable") << QList{offline, standard} << "Bar" << "Bar";
        QTest::newRow("stored gone: the default") << QList{offline, fallback, standard} << "Eski" << "Kasa";
        QTest::newRow("no default: first available") << QList{offline, fallback} << "Eski" << "Salon";
        QTest::newRow("nothing usable") << QList{offline} << "" << "";
        QTest::newRow("no printers") << QList<InstalledPrinter>{} << "Bar" << "";
    }
    void effectivePrinter()
    {
        QFETCH(QList<InstalledPrinter>, printers);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The same address is stored for both kinds of receipt, so the two getters have to follow
        // the same order of choice.
        const std::optional<QString> address = stored.isEmpty() ? std::nullopt : std::optional(stored);
        Fixture fixture(printers, storedSettings(address, address));
        QCOMPARE(fixture.controller.effectiveTablePrinterUrl().value_or(QString()), expected);
        QCOMPARE(fixture.controller.effectiveOnlinePrinterUrl().value_or(QString()), expected);
    }

    // The two refusals have different texts: one for an empty list, one for a list in which no
    // printer can be chosen because the only one is neither stored, nor the default, nor
    // available.
    void refusesWithoutAPrinter_data()
    {
        QTest::addColumn<QList<InstalledPrinter>>("printers");
        QTest::addColumn<QString>("message");
        QTest::newRow("none installed") << QList<InstalledPrinter>{}
                                        << "Bilgisayarda kullanılabilir yazıcı bulunamadı.";
        QTest::newRow("none usable")
            << QList{printerNamed(QStringLiteral("Bar"), QStringLiteral("Bar"), false, false)}
            << "Bu fiş türü için Yazıcı Ayarları sayfasından bir yazıcı seçin.";
    }
    void refusesWithoutAPrinter()
    {
        QFETCH(QList<InstalledPrinter>, printers);
        QFETCH(QString, message);
        Fixture fixture(printers);
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableTest()), false);
        QCOMPARE(*fixture.controller.lastError(), message);
        QVERIFY(!fixture.controller.printing());
        QVERIFY(fixture.service.jobs.isEmpty());
    }

    // An order printed while the settings and the printer list are still loading waits for them:
    // it goes out on the stored printer with the stored copies, fails as any print without a
    // printer after a failed listing, and is dropped unsent when the controller is disposed.
    // A user refresh held at its listing while another listing runs to its end (the page's own
    // refresh beside a click on its button, or the first listing): the list stays busy until the
    // held one has ended too.
    void staysRefreshingUntilTheLastUserRefreshEnds_data()
    {
        QTest::addColumn<bool>("otherIsInitial");
        QTest::addColumn<bool>("heldFails");
        QTest::newRow("beside another user refresh") << false << false;
        QTest::newRow("beside another user refresh, held one fails") << false << true;
        QTest::newRow("beside the first listing") << true << false;
    }
    void staysRefreshingUntilTheLastUserRefreshEnds()
    {
        QFETCH(bool, otherIsInitial);
        QFETCH(bool, heldFails);
        TestEnvironment environment;
        FakePrintService service;
        service.printers = twoPrinters();
        HoldPoints holds;
        service.listHolds = &holds;
        PrinterController controller(service);
        // In the row with the first listing, initialize() is left for later, so the user refresh
        // is already running when the first listing starts.
        if (!otherIsInitial)
            VELNORA_AWAIT(controller.initialize());
        // The hold catches the next listing only. The one started further down passes the same
        // point and runs to its end.
        holds.armAt(QStringLiteral("list printers"));
        QCoro::Task<void> held = controller.refreshPrinters();
        QTRY_VERIFY(holds.isHolding());
        QVERIFY(controller.refreshing());

        QSignalSpy changed(&controller, &PrinterController::changed);
        VELNORA_AWAIT(otherIsInitial ? controller.initialize() : controller.refreshPrinters());
        QCOMPARE(controller.printers().size(), 2);
        QVERIFY(controller.refreshing()); // the held refresh still runs
        QVERIFY(!controller.loading());

        // The failure is set after the other listing has ended, so it reaches only the held one.
        // The listing that ends last decides the result: the two printers just loaded give way to
        // an empty list and an error.
        if (heldFails)
            service.listFailure = QStringLiteral("Scheduler is not running.");
        // Clearing the spy leaves only the end of the held refresh to count. The flag, the list
        // and the error change together under one signal.
        changed.clear();
        holds.release();
        QTRY_VERIFY(held.isReady());
        QVERIFY(!controller.refreshing());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.lastError().has_value(), heldFails);
        QCOMPARE(controller.printers().size(), heldFails ? 0 : 2);
    }

    void anIncomingOrderWaitsForTheFirstListing_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("listed") << "listed";
        QTest::newRow("listing failed") << "failed";
        QTest::newRow("disposed while listing") << "disposed";
    }
    void anIncomingOrderWaitsForTheFirstListing()
    {
        QFETCH(QString, ending);
        TestEnvironment environment;
        // The order used here is an online one, so two jobs on "Mutfak" are expected. Going out
        // before the settings are loaded, or using the table values, would give another printer or
        // a single copy.
        VELNORA_AWAIT(PrinterSettingsStore().save(storedSettings(std::nullopt, QStringLiteral("Mutfak"), 1, 2)));
        FakePrintService service;
        service.printers = twoPrinters();
        if (ending == QLatin1String("failed"))
            service.listFailure = QStringLiteral("Yazıcı zamanında yanıt vermedi.");
        HoldPoints holds;
        // Armed before initialize() is called, since the listing would otherwise run past the
        // point before the order is handed over.
        holds.armAt(QStringLiteral("list printers"));
        service.listHolds = &holds;
        PrinterController controller(service);
        QCoro::Task<void> initializing = controller.initialize();
        QTRY_VERIFY(holds.isHolding());

        QCoro::Task<bool> printing = controller.printIncomingOrder(sampleOrder(QStringLiteral("getir")));
        QVERIFY(!printing.isReady());
        // An order that waits for the listing does not count as printing yet.
        QVERIFY(!controller.printing());
        if (ending == QLatin1String("disposed")) {
            controller.dispose();
            QTRY_VERIFY(printing.isReady()); // not held up by the listing
            QCOMPARE(awaitResult(std::move(printing)).value, std::optional(false));
            // The listing is still suspended inside the service. It is released and run to its end
            // so that it does not outlive the local service and hold points it uses.
            holds.release();
            QTRY_VERIFY(initializing.isReady());
            QVERIFY(service.jobs.isEmpty());
            return;
        }
        holds.release();
        QTRY_VERIFY(printing.isReady());
        QVERIFY(initializing.isReady());
        const bool listed = ending == QLatin1String("listed");
        QCOMPARE(awaitResult(std::move(printing)).value, std::optional(listed));
        if (listed) {
            QVERIFY(!controller.lastError());
            QCOMPARE(service.jobs.size(), 2);
            QCOMPARE(service.jobs.first().url, QStringLiteral("Mutfak")); // the stored one, not the default
        } else {
            // The print's own refusal has replaced the listing's error, so the user sees why this
            // order was not printed.
            QCOMPARE(controller.lastError(), std::optional(QStringLiteral("Bilgisayarda kullanılabilir yazıcı bulunamadı.")));
            QVERIFY(service.jobs.isEmpty());
        }
    }

    void sendsEveryCopyAndReportsACancel()
    {
        Fixture fixture(twoPrinters(), storedSettings(QStringLiteral("Mutfak"), std::nullopt, 3, 1));
        // The second of three copies is cancelled. The third is still sent, which makes three
        // jobs, but a single cancel is enough for the whole print to return false. A failed layout
        // differs: it ends the print at once.
        fixture.service.answers = {true, false, true};
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableTest()), false);
        QCOMPARE(fixture.service.jobs.size(), 3);
        for (const FakePrintService::Job &job : fixture.service.jobs) {
            QCOMPARE(job.url, QStringLiteral("Mutfak"));
            QCOMPARE(job.jobName, QStringLiteral("MS-TEST-001.pdf"));
            QVERIFY(job.bytes.startsWith("%PDF"));
            QCOMPARE(inspectPdf(job.bytes).pages, 1);
        }
        QCOMPARE(*fixture.controller.lastError(), cancelledText);
        QVERIFY(!fixture.controller.printing());

        QCOMPARE(VELNORA_AWAIT(fixture.controller.printOnlineTest()), true);
        // Three table copies from before plus one online copy, as the two copy counts are stored
        // separately. The success also clears the cancel error of the first print.
        QCOMPARE(fixture.service.jobs.size(), 4);
        QCOMPARE(fixture.service.jobs.last().url, QStringLiteral("Kasa")); // no online printer stored: the default
        QCOMPARE(fixture.service.jobs.last().jobName, QStringLiteral("online-T9K4.pdf"));
        QVERIFY(!fixture.controller.lastError());
    }

    // A print requested while another is running returns false and leaves no trace: no job, no
    // error and no signal. The running print's state stays as it was.
    void isSingleFlight()
    {
        Fixture fixture(twoPrinters());
        // A QCoro task starts running when it is called, so printing() is already true on the next
        // line. Dropping the returned task does not stop the coroutine.
        fixture.controller.printOnlineTest(); // runs on; not awaited here
        QVERIFY(fixture.controller.printing());
        QVERIFY(!fixture.controller.lastError());
        QSignalSpy changed(&fixture.controller, &PrinterController::changed);
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableTest()), false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!fixture.controller.lastError());
        // The first print has to end before its jobs are counted and before the fixture it uses is
        // destroyed.
        QTRY_VERIFY(!fixture.controller.printing());
        QCOMPARE(fixture.service.jobs.size(), 1);
        QCOMPARE(fixture.service.jobs.first().jobName, QStringLiteral("online-T9K4.pdf"));
    }

    // A print that has not ended within its limit, all copies together, fails as any failed print
    // does; the copy on its way is aborted, no later copy is sent, and an answer after the abort's
    // own limit changes nothing. Until its abort has ended, that copy is work the process
    // finishes before it ends. The next print goes out as usual.
    void aPrintPastItsLimitFails_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("heldCopy"); // the copies before it answer after `spent` each
        QTest::addColumn<int>("spentMs");
        QTest::addColumn<bool>("ignoresAborts");
        QTest::newRow("one copy held") << 1 << 0 << 0 << false;
        QTest::newRow("one copy, the service never answers") << 1 << 0 << 0 << true;
        QTest::newRow("second of three copies held") << 3 << 1 << 9000 << false;
        QTest::newRow("third of three, the service never answers") << 3 << 2 << 7000 << true;
    }
    void aPrintPastItsLimitFails()
    {
        QFETCH(int, copies);
        QFETCH(int, heldCopy);
        QFETCH(int, spentMs);
        QFETCH(bool, ignoresAborts);
        Fixture fixture(twoPrinters(), storedSettings(QStringLiteral("Mutfak"), std::nullopt, copies, 1));
        HoldPoints holds;
        fixture.service.holds = &holds;
        fixture.service.ignoresAborts = ignoresAborts;
        const std::chrono::milliseconds spent(spentMs);

        // Armed before the print starts, and again after each release, so that every copy up to
        // the held one stops inside the service.
        holds.arm(0);
        QCoro::Task<bool> printing = fixture.controller.printTableTest();
        for (int copy = 0; copy < heldCopy; ++copy) {
            QTRY_VERIFY(holds.isHolding());
            // The clock moves while the copy is held, so this time is charged to the print. In the
            // third row the first copy uses up 9000 ms of the limit that all three copies share.
            fixture.clock.advance(spent);
            holds.release(); // this copy answers; the next one holds at its point
            holds.arm(0);
        }
        QTRY_VERIFY(holds.isHolding());
        QCOMPARE(fixture.service.jobs.size(), heldCopy + 1);
        // Brings the total to 1 ms short of the limit. With 7000 ms spent on each of two copies,
        // 14000 ms are subtracted here. If the limit started afresh for each copy, the single
        // millisecond added below would not end the print.
        fixture.clock.advance(printSubmissionLimit - spent * heldCopy - 1ms);
        // Gives a limit that fired too early the chance to finish the print, so that the check
        // below would notice it.
        QCoreApplication::processEvents();
        QVERIFY(!printing.isReady());
        QSignalSpy changed(&fixture.controller, &PrinterController::changed);
        fixture.clock.advance(1ms);
        if (ignoresAborts) {
            // The print waits for the abort's end, up to the abort's own limit.
            QCoreApplication::processEvents();
            QVERIFY(!printing.isReady());
            QVERIFY(fixture.controller.printing());
            // The abort's limit starts when the print's limit runs out, so it is measured from
            // this moment and not from the start of the print.
            fixture.clock.advance(printAbortLimit - 1ms);
            QCoreApplication::processEvents();
            QVERIFY(!printing.isReady());
            fixture.clock.advance(1ms);
        }
        QTRY_VERIFY(printing.isReady()); // at the limit, not at the service's leisure
        QCOMPARE(awaitResult(std::move(printing)).value, std::optional(false));
        QCOMPARE(fixture.controller.lastError(), std::optional(timedOutText));
        QVERIFY(!fixture.controller.printing());
        // The error and the end of printing arrive under one signal, also when the abort had to be
        // waited for.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fixture.service.jobs.size(), heldCopy + 1); // no copy after the held one
        // A service that ignores aborts never marks the job as aborted and keeps it at its hold
        // point, even though the print has already been given up.
        QTRY_COMPARE(fixture.service.jobs.last().aborted, !ignoresAborts);
        QCOMPARE(holds.isHolding(), ignoresAborts);
        // An abort that worked takes the copy off the exit work. An ignored one leaves it there,
        // still pending after the controller has reported the failure, until the service answers.
        QTRY_COMPARE(ExitWork::instance().pending().count(copyOnItsWay), ignoresAborts ? 1 : 0);

        if (ignoresAborts) {
            holds.release(); // it answers after all, long after it was given up
            // Counts the jobs that have ended in the service: the copies before the held one, plus
            // the held one with its late answer.
            QTRY_COMPARE(fixture.service.ended, heldCopy + 1);
            QCOMPARE(ExitWork::instance().pending().count(copyOnItsWay), 0);
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fixture.controller.lastError(), std::optional(timedOutText));

        // Retried like any failed print.
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableTest()), true);
        // A retry sends all copies again and does not resume where the first print stopped. With
        // the second of three held, that is 2 jobs from before plus 3 new ones, 5 in all.
        QCOMPARE(fixture.service.jobs.size(), heldCopy + 1 + copies);
        QVERIFY(!fixture.service.jobs.last().aborted);
        QVERIFY(!fixture.controller.lastError());
        QCOMPARE(fixture.clock.pendingTimers(), 0); // an ended print leaves no limit running
    }

    // Past its limit the copy on its way is aborted and its answer waited for: a job that had come
    // out before it could be cancelled makes the print a print, and no copy follows it; a job
    // cancelled fails it with the one text of a print given up.
    void anAnswerPastTheLimitDecidesThePrint_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("heldCopy");
        QTest::addColumn<bool>("cameOut");
        QTest::newRow("the copy had come out") << 1 << 0 << true;
        QTest::newRow("the second of three had come out") << 3 << 1 << true;
        QTest::newRow("the copy was cancelled") << 1 << 0 << false;
    }
    void anAnswerPastTheLimitDecidesThePrint()
    {
        QFETCH(int, copies);
        QFETCH(int, heldCopy);
        QFETCH(bool, cameOut);
        Fixture fixture(twoPrinters(), storedSettings(QStringLiteral("Mutfak"), std::nullopt, copies, 1));
        HoldPoints holds;
        fixture.service.holds = &holds;
        fixture.service.ignoresAborts = true; // it answers when released, as the cancel's answer comes
        // The earlier copies answer true and only the held one varies. For the second of three
        // this gives {true, true}, for the cancelled single copy {false}.
        fixture.service.answers = QList<bool>(heldCopy, true) << cameOut;

        holds.arm(0);
        QCoro::Task<bool> printing = fixture.controller.printTableTest();
        for (int copy = 0; copy < heldCopy; ++copy) {
            QTRY_VERIFY(holds.isHolding());
            holds.release();
            holds.arm(0);
        }
        QTRY_VERIFY(holds.isHolding());
        // No time passed during the earlier copies, so the whole limit is still left here and is
        // used up in one step.
        fixture.clock.advance(printSubmissionLimit);
        QCoreApplication::processEvents();
        QVERIFY(!printing.isReady());
        // The clock has not moved since the limit ran out, so the answer comes within the abort's
        // own limit and still counts.
        holds.release();
        QTRY_VERIFY(printing.isReady());
        QCOMPARE(awaitResult(std::move(printing)).value, std::optional(cameOut));
        QCOMPARE(fixture.controller.lastError(), cameOut ? std::nullopt : std::optional(timedOutText));
        QVERIFY(!fixture.controller.printing());
        // In the row with three copies the print returns true after two jobs. The third is not
        // sent, because the limit has passed.
        QCOMPARE(fixture.service.jobs.size(), heldCopy + 1);
        QCOMPARE(fixture.clock.pendingTimers(), 0);
    }

    // A printer page shorter than the fitted receipt: the callback fails with the driver text, and
    // that copy never counts as printed, whatever the service answers.
    void failedLayoutIsNeverPrinted_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("service fails") << int(FakePrintService::AfterLayoutFailure::fail);
        QTest::newRow("service answers true") << int(FakePrintService::AfterLayoutFailure::answerTrue);
        QTest::newRow("service answers false") << int(FakePrintService::AfterLayoutFailure::answerFalse);
    }
    void failedLayoutIsNeverPrinted()
    {
        QFETCH(int, mode);
        // Two copies are stored so that a job count of 1 shows that the failed layout stopped the
        // print before the second copy.
        Fixture fixture(twoPrinters(), storedSettings(std::nullopt, std::nullopt, 2, 2));
        fixture.service.afterLayoutFailure = FakePrintService::AfterLayoutFailure(mode);
        // A page 80 mm wide and 60 mm high without margins: wide enough for the paper setting, but
        // too short for the receipt.
        fixture.service.printerFormat = PageFormat{millimetresToPoints(80), millimetresToPoints(60), 0, 0, 0, 0};
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableTest()), false);
        QCOMPARE(fixture.service.jobs.size(), 1); // the failure ends the print
        const FakePrintService::Job &job = fixture.service.jobs.first();
        // Rounds to whole millimetres with halves going up, so 123.4 gives 123 and 123.5 gives
        // 124. The message names the length of the fitted receipt, not that of the printer's page.
        const int fittedMm = int(std::floor(pointsToMillimetres(job.requested.height) + 0.5));
        // Makes sure that the receipt really is longer than the page, as the layout would
        // otherwise have no reason to fail.
        QVERIFY(fittedMm > 60);
        const QString driverText = QStringLiteral("Bad state: Yazıcı sürücüsü %1 mm uzunluğundaki tek parça fişi desteklemiyor.")
                                       .arg(fittedMm);
        QCOMPARE(job.layoutError, driverText);
        // The driver text is reported in all three rows. A service that answers true after the
        // failed layout does not turn the copy into a printed one.
        QCOMPARE(*fixture.controller.lastError(), QStringLiteral("Fiş yazdırılamadı: ") + driverText);
        QVERIFY(!fixture.controller.printing());
    }

    // The receipt is built before anything is sent, so one that is too long fails without a job.
    // With the original line there are 701 lines, enough to push the receipt past the 3000 mm
    // limit.
    void firstBuildFailureIsReported()
    {
        Fixture fixture(twoPrinters());
        OrderPreview order = sampleOrder(QStringLiteral("getir"));
        OrderPreviewItem item = order.items.first();
        for (int i = 0; i < 700; ++i)
            order.items.append(item);
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printIncomingOrder(order)), false);
        QCOMPARE(*fixture.controller.lastError(),
                 QStringLiteral("Fiş yazdırılamadı: Bad state: Fiş 3000 mm sınırını aşıyor. Siparişi bölmeden "
                                "yazdırmak mümkün değil."));
        QVERIFY(fixture.service.jobs.isEmpty());
    }

    // Only the exact code "masa_qr" makes a table order. Capitals or a leading blank are not
    // evened out and lead to the online route. The two routes differ in printer, job name and
    // copies, so a mix-up shows in each of them.
    void routesOrdersByPlatform_data()
    {
        QTest::addColumn<QString>("platformCode");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("jobName");
        QTest::addColumn<int>("copies");
        QTest::newRow("table QR order") << "masa_qr" << "Mutfak" << "GT5Ş.pdf" << 2;
        QTest::newRow("platform order") << "getir" << "Kasa" << "online-GT5Ş.pdf" << 3;
        QTest::newRow("QR code in capitals is online") << "MASA_QR" << "Kasa" << "online-GT5Ş.pdf" << 3;
        QTest::newRow("QR code with a blank is online") << " masa_qr" << "Kasa" << "online-GT5Ş.pdf" << 3;
    }
    void routesOrdersByPlatform()
    {
        QFETCH(QString, platformCode);
        QFETCH(QString, printer);
        QFETCH(QString, jobName);
        QFETCH(int, copies);
        Fixture fixture(twoPrinters(), storedSettings(QStringLiteral("Mutfak"), QStringLiteral("Kasa"), 2, 3));
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printIncomingOrder(sampleOrder(platformCode))), true);
        QCOMPARE(fixture.service.jobs.size(), copies);
        QCOMPARE(fixture.service.jobs.first().url, printer);
        QCOMPARE(fixture.service.jobs.first().jobName, jobName);
        const QString text = inspectPdf(fixture.service.jobs.first().bytes).text;
        // The receipt itself follows the route too. The table name is in every sample order, but
        // only the table receipt prints it, while the customer note heading appears only on the
        // online one.
        QCOMPARE(text.contains(QStringLiteral("Teras 2")), platformCode == QLatin1String("masa_qr"));
        QCOMPARE(text.contains(QStringLiteral("Müşteri Notu")), platformCode != QLatin1String("masa_qr"));
    }

    void openTicketNeedsOrderAndLines()
    {
        Fixture fixture(twoPrinters());
        TicketSnapshot snapshot;
        snapshot.table.name = QStringLiteral("Masa 3");
        QSignalSpy changed(&fixture.controller, &PrinterController::changed);
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableSnapshot(snapshot)), false);
        QCOMPARE(*fixture.controller.lastError(), QStringLiteral("Yazdırılacak açık adisyon bulunamadı."));
        // This refusal sends a signal because it sets an error, unlike a print refused because
        // another one is running.
        QCOMPARE(changed.count(), 1);
        // An order alone is not enough: without lines the ticket is still refused.
        snapshot.order = TicketOrder{};
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableSnapshot(snapshot)), false);
        QVERIFY(fixture.service.jobs.isEmpty());

        TicketItem item;
        item.productName = QStringLiteral("Mantı");
        item.quantity = 1;
        item.total = 210;
        snapshot.items = {item};
        // The order code becomes the name of the print job, with ".pdf" added.
        snapshot.order->orderCode = QStringLiteral("AD-9");
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableSnapshot(snapshot)), true);
        QCOMPARE(fixture.service.jobs.last().jobName, QStringLiteral("AD-9.pdf"));

        // A closed ticket prints even without lines.
        TicketReceipt closed;
        closed.ticket.orderCode = QStringLiteral("AD-10");
        closed.ticket.tableName = QStringLiteral("Masa 4");
        QCOMPARE(VELNORA_AWAIT(fixture.controller.printTableReceipt(closed)), true);
        QCOMPARE(fixture.service.jobs.last().jobName, QStringLiteral("AD-10.pdf"));
        QVERIFY(inspectPdf(fixture.service.jobs.last().bytes).text.contains(QStringLiteral("Masa 4")));
    }

    void savesWithTheNameTrimmed()
    {
        Fixture fixture(twoPrinters());
        PrinterSettingsChanges changes;
        // A name of nothing but blanks is empty once trimmed, and the built-in name then takes its
        // place.
        changes.businessName = QStringLiteral("   ");
        changes.paperWidth = ReceiptPaperWidth::mm58;
        QVERIFY(VELNORA_AWAIT(fixture.controller.save(PrinterSettings::defaults().copyWith(changes))));
        QCOMPARE(fixture.controller.settings().businessName(), QStringLiteral("VELNORA"));
        // A new store reads the file again, so this shows that the cleaned settings were written
        // and not just kept in memory.
        const PrinterSettings reread = VELNORA_AWAIT(PrinterSettingsStore().load());
        QCOMPARE(reread, fixture.controller.settings());
        QVERIFY(!fixture.controller.saving());

        // The stored paper is what the test print uses.
        QVERIFY(VELNORA_AWAIT(fixture.controller.printTableTest()));
        QVERIFY(std::abs(fixture.service.jobs.last().requested.width - millimetresToPoints(58)) < 1e-9);
        const QString text = inspectPdf(fixture.service.jobs.last().bytes).text;
        QVERIFY(text.contains(QStringLiteral("VELNORA")));
    }

    // When saving fails, the controller still uses the new settings, with the name trimmed, while
    // the call returns false and the error says that they were not stored.
    void saveFailureKeepsTheNewSettings()
    {
        Fixture fixture(twoPrinters());
        // The file cannot be written: a folder with content stands where the settings file goes.
        const QString settingsFile = PrinterSettingsStore().file();
        // Both the settings path and its temporary neighbour are blocked, so neither a direct
        // write nor a write followed by a rename can succeed. The inner folder matters, since an
        // empty one could be removed or replaced. This is done after the fixture has loaded its
        // settings.
        QVERIFY(QDir().mkpath(settingsFile + QStringLiteral(".tmp/keep")));
        QVERIFY(QDir().mkpath(settingsFile + QStringLiteral("/keep")));
        PrinterSettingsChanges changes;
        changes.businessName = QStringLiteral("  Yeni Lokanta ");
        QCOMPARE(VELNORA_AWAIT(fixture.controller.save(PrinterSettings::defaults().copyWith(changes))), false);
        QVERIFY(fixture.controller.lastError()->startsWith(QStringLiteral("Yazıcı ayarları kaydedilemedi: ")));
        // Some reason has to follow the prefix. Its wording comes from the system, so only its
        // presence is checked.
        QVERIFY(fixture.controller.lastError()->size() > QStringLiteral("Yazıcı ayarları kaydedilemedi: ").size());
        QCOMPARE(fixture.controller.settings().businessName(), QStringLiteral("Yeni Lokanta"));
        QVERIFY(!fixture.controller.saving());
    }

    // The line amount is the quantity times the unit price: 3 x 12.5 = 37.5. These values are
    // exact in binary, so rounding plays no part.
    void orderLineAmount()
    {
        OrderPreviewItem item;
        item.name = QStringLiteral("Gözleme");
        item.quantity = 3;
        item.unitPrice = 12.5;
        QCOMPARE(PrinterController::orderReceiptLine(item).amount, 37.5);
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file,
// and the generated code needs that definition above it.
VELNORA_TEST_MAIN(TestPrinterController)
#include "tst_printer_controller.moc"
