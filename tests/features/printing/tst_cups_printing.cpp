// Printing through a real cupsd with a virtual PDF printer (scripts/test-services.d/cups.sh). One
// case runs this test as a second process, a panel that quits while its print is given up.

#include "core/async/exit_work.h"
#include "core/platform/process_end.h"
#include "features/printing/domain/print_errors.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/printing/presentation/printer_settings_page.h"
#include "features/printing/services/cups_print_service.h"

#include "await_result.h"
#include "manual_clock.h"
#include "pdf_tools.h"
#include "print_schedulers.h"
#include "sample_receipts.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QLabel>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velnora;
using namespace velnora::test;

namespace {

// The queue name, which is also what the service reports as a printer's url.
QString printerQueue() { return qEnvironmentVariable("VELNORA_TEST_PRINTER", QStringLiteral("VelnoraPDF")); }

const char *childMarker = "VELNORA_TEST_PRINT_CHILD";

// Only the presence of the variable counts, not its value. The parent case sets it for the process
// it starts.
bool isChild() { return qEnvironmentVariableIsSet(childMarker); }

// The PDF files the virtual printer wrote whose names hold `code` (case-insensitive), but for
// those in `earlier` (the folder outlives a test run).
QStringList outputsFor(const QString &code, const QStringList &earlier = {})
{
    const QDir folder(qEnvironmentVariable("VELNORA_TEST_PDF_OUT"));
    QStringList found;
    for (const QString &name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        // Compares full paths, the form this function returns, so a list taken before printing can
        // be passed back as `earlier`.
        if (name.contains(code, Qt::CaseInsensitive) && !earlier.contains(folder.filePath(name)))
            found.append(folder.filePath(name));
    }
    return found;
}

// A file the printer is still writing is not yet a readable PDF, so this serves as a sign that the
// output is finished. It is true for an empty list; callers check the number as well.
bool allReadable(const QStringList &files)
{
    for (const QString &file : files) {
        if (!inspectPdfFile(file).ok)
            return false;
    }
    return true;
}

OrderPreview onlineOrder()
{
    OrderPreview order;
    // This code ends up in the name of the printed file, where outputsFor() looks for it, so it
    // must differ from the code of the table ticket.
    order.code = QStringLiteral("CUPSONL7");
    order.number = QStringLiteral("88001");
    order.platform = QStringLiteral("Trendyol Go");
    order.platformCode = QStringLiteral("trendyol");
    order.restaurant = QStringLiteral("Çınaraltı Kebap");
    order.customer = QStringLiteral("Şükrü Öztürk");
    order.phone = QStringLiteral("0544 000 11 22");
    order.note = QStringLiteral("Kapıda ödeme yok, çatal bıçak istemiyorum.");
    order.createdAt = QStringLiteral("19.08.2026 21:42");
    order.total = 455;
    OrderPreviewItem item;
    item.name = QStringLiteral("Beyti Sarma");
    item.quantity = 1;
    item.unitPrice = 455;
    item.options = {QStringLiteral("Yoğurtlu")};
    order.items = {item};
    return order;
}

TicketReceipt closedTicket()
{
    TicketReceipt receipt;
    // The counterpart for table receipts: the file search goes by this code.
    receipt.ticket.orderCode = QStringLiteral("CUPSTAB7");
    receipt.ticket.tableName = QStringLiteral("Bahçe 12");
    receipt.ticket.openedAt = QStringLiteral("2026-08-19 20:15:00");
    receipt.ticket.note = QStringLiteral("QR Masa Siparişi #4411\nMüşteri Notu:  Doğum günü pastası");
    receipt.ticket.subtotal = 640;
    receipt.ticket.total = 600;
    TicketItem item;
    item.productName = QStringLiteral("Karışık Izgara");
    item.variantName = QStringLiteral("2 Kişilik");
    item.optionNames = QStringLiteral("Pilav, Közlenmiş Domates");
    item.quantity = 1;
    item.total = 640;
    receipt.items = {item};
    return receipt;
}

} // namespace

class TestCupsPrinting : public QObject {
    Q_OBJECT
private slots:
    // Runs before each case and each data row. The exceptions are matched by text, so renaming
    // that row or one of those cases must be followed here, or it will be skipped without a cupsd.
    void init()
    {
        // A silent scheduler of the test's own needs no cupsd, nor do the cases that bring their own.
        if (QTest::currentDataTag() == QLatin1String("silent scheduler")
            || QLatin1String(QTest::currentTestFunction()) == QLatin1String("anEmptySchedulerShowsTheNoPrinterBox")
            || QLatin1String(QTest::currentTestFunction()) == QLatin1String("aMissingSchedulerIsSaidInTurkish"))
            return;
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            QSKIP("CUPS_SERVER is not set: run the tests through scripts/with-test-services.sh, which starts a "
                  "private cupsd with a virtual PDF printer");
    }

    void listsTheVirtualPrinter()
    {
        CupsPrintService service;
        const QList<InstalledPrinter> printers = VELNORA_AWAIT(service.listPrinters());
        bool found = false;
        for (const InstalledPrinter &printer : printers) {
            // The system may list other queues too; only the test's own one is checked.
            if (printer.url != printerQueue())
                continue;
            found = true;
            QCOMPARE(printer.name, QStringLiteral("Velnora PDF"));
            QVERIFY(printer.isDefault);
            QVERIFY(printer.isAvailable);
        }
        QVERIFY2(found, "the virtual PDF printer is not listed");
    }

    void unreachableServerFailsTheList()
    {
        TestEnvironment environment;
        // Nothing exists at this path inside the fresh test folder.
        CupsPrintService service(QDir(environment.root()).filePath(QStringLiteral("no-cupsd.sock")));
        auto listed = awaitResult(service.listPrinters());
        QVERIFY(listed.error);
        QVERIFY(!printFailureText(listed.error).isEmpty());

        PrinterController controller(service);
        // The controller takes the same failure differently: initialize() completes, the list
        // stays empty and the text goes to lastError().
        VELNORA_AWAIT(controller.initialize());
        QVERIFY(controller.printers().isEmpty());
        QVERIFY(controller.lastError()->startsWith(QStringLiteral("Bilgisayara bağlı yazıcılar alınamadı: ")));
        // Printing without a printer answers false instead of throwing, and its message replaces
        // the one about the list.
        QCOMPARE(VELNORA_AWAIT(controller.printTableTest()), false);
        QCOMPARE(*controller.lastError(), QStringLiteral("Bilgisayarda kullanılabilir yazıcı bulunamadı."));
    }

    // A scheduler without any queue answers the list with an error ("No destinations added."):
    // the page shows its no-printer box, no failure.
    void anEmptySchedulerShowsTheNoPrinterBox()
    {
        TestEnvironment environment;
        EmptyScheduler scheduler(QDir(environment.root()).filePath(QStringLiteral("empty-cups")));
        // This case brings its own cupsd, so it can only run where the program is installed.
        if (!scheduler.ready())
            QSKIP("cupsd is not installed or did not start");
        CupsPrintService service(scheduler.socket());
        auto listed = awaitResult(service.listPrinters());
        QVERIFY2(!listed.error, qPrintable(printFailureText(listed.error)));
        // An empty list and no error are both needed: an error would put the failure text in the
        // box.
        QVERIFY(listed.value && listed.value->isEmpty());

        PrinterController controller(service);
        VELNORA_AWAIT(controller.initialize());
        QVERIFY2(!controller.lastError(), qPrintable(controller.lastError().value_or(QString())));
        PrinterSettingsPage page(PanelPalette(false), controller);
        page.resize(1300, 820);
        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        // Found by its object name, which must stay as the page sets it.
        auto *box = page.findChild<QLabel *>(QStringLiteral("printerListMessage"));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Kurulu yazıcı bulunamadı. Sistem ayarlarının Yazıcılar bölümünden ya da "
                                             "http://localhost:631 adresinden bir yazıcı ekleyin."));
        // The image counts device pixels, the label logical ones. At a ratio of 2 an image of 2600
        // × 1640 stands for the page's 1300 × 820, and the box must lie wholly inside.
        QVERIFY(QRect(QPoint(0, 0), shown.size() / shown.devicePixelRatio())
                    .contains(QRect(box->mapTo(&page, QPoint(0, 0)), box->size())));
        QVERIFY(!saveImage(shown, QStringLiteral("printer_page_empty_scheduler")).isEmpty());
    }

    // A scheduler that is not there is said in Turkish: the panel's text and a Turkish cause,
    // never libcups's English ("No such file or directory", "Host is down").
    void aMissingSchedulerIsSaidInTurkish_data()
    {
        // The two rows fail differently inside the system, one with a missing file and one with a
        // refused connection, yet must read the same to the user.
        QTest::addColumn<bool>("socketFile");
        QTest::newRow("no socket file") << false;
        QTest::newRow("a socket nobody listens on") << true;
    }
    void aMissingSchedulerIsSaidInTurkish()
    {
        QFETCH(bool, socketFile);
        TestEnvironment environment;
        const QString path = QDir(environment.root()).filePath(QStringLiteral("no-cupsd.sock"));
        int unbound = -1;
        if (socketFile) {
            // Bound but never listening: a connection to it is refused.
            unbound = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray bytes = QFile::encodeName(path);
            // Strictly smaller, which leaves room for the closing zero that qstrcpy() writes.
            QVERIFY(size_t(bytes.size()) < sizeof(address.sun_path));
            qstrcpy(address.sun_path, bytes.constData());
            QCOMPARE(::bind(unbound, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        }
        const QString said = QStringLiteral("CUPS sunucusuna bağlanılamadı (yazdırma servisi çalışmıyor).");
        CupsPrintService service(path);
        auto listed = awaitResult(service.listPrinters());
        // A layout that would succeed, so an error of the print can only come from reaching the
        // scheduler.
        PrintLayoutCallback never = [](PageFormat) -> QCoro::Task<QByteArray> { co_return QByteArray("%PDF-1.4"); };
        auto printed = awaitResult(service.directPrint(printerQueue(), never, QStringLiteral("x.pdf"),
                                                       PageFormat{200, 300, 0, 0, 0, 0}, nullptr));
        PrinterController controller(service);
        VELNORA_AWAIT(controller.initialize());
        PrinterSettingsPage page(PanelPalette(false), controller);
        page.resize(1300, 820);
        QVERIFY(!grabAsShown(page).isNull());
        auto *box = page.findChild<QLabel *>(QStringLiteral("printerListMessage"));
        // Closed before the comparisons, since a failed one leaves the function and would keep the
        // descriptor open. The page has already been grabbed by then.
        if (unbound >= 0)
            ::close(unbound);
        QCOMPARE(printFailureText(listed.error), said);
        QCOMPARE(printFailureText(printed.error), said);
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Bilgisayara bağlı yazıcılar alınamadı: ") + said);
    }

    // Two copies of each receipt kind come out as two one-page PDFs of the paper's width and the
    // fitted length, not the queue's default paper.
    void printsFittedCopies()
    {
        TestEnvironment environment;
        // Taken before anything prints: files of former runs hold the same codes and would
        // otherwise be counted.
        const QStringList earlierOnline = outputsFor(QStringLiteral("CUPSONL7"));
        const QStringList earlierTable = outputsFor(QStringLiteral("CUPSTAB7"));
        CupsPrintService service;
        PrinterController controller(service);
        VELNORA_AWAIT(controller.initialize());
        // Nothing has been chosen yet, so the system's default printer is the one in effect.
        QCOMPARE(controller.effectiveOnlinePrinterUrl(), std::optional(printerQueue()));
        PrinterSettingsChanges changes;
        changes.onlineCopies = 2;
        changes.tableCopies = 2;
        changes.paperWidth = ReceiptPaperWidth::mm80;
        QVERIFY(VELNORA_AWAIT(controller.save(controller.settings().copyWith(changes))));

        QVERIFY2(VELNORA_AWAIT(controller.printOnlineOrder(onlineOrder())),
                 qPrintable(controller.lastError().value_or(QString())));
        // Cleared so that only the paper width is in this change; the two table copies come from
        // the settings saved above.
        changes = {};
        changes.paperWidth = ReceiptPaperWidth::mm58;
        QVERIFY(VELNORA_AWAIT(controller.save(controller.settings().copyWith(changes))));
        QVERIFY2(VELNORA_AWAIT(controller.printTableReceipt(closedTicket())),
                 qPrintable(controller.lastError().value_or(QString())));

        struct Expected {
            QString code;
            double widthMm;
            QStringList earlier;
        };
        for (const Expected &expected : {Expected{QStringLiteral("CUPSONL7"), 80, earlierOnline},
                                         Expected{QStringLiteral("CUPSTAB7"), 58, earlierTable}}) {
            // The print call returns before the virtual printer has written its files, so this
            // waits until both are there and readable.
            QTRY_VERIFY_WITH_TIMEOUT(outputsFor(expected.code, expected.earlier).size() >= 2
                                         && allReadable(outputsFor(expected.code, expected.earlier)),
                                     60000);
            const QStringList files = outputsFor(expected.code, expected.earlier);
            // The wait accepts two or more; this makes a third copy a failure.
            QCOMPARE(files.size(), 2);
            for (const QString &file : files) {
                // At 72 points to the inch, 80 mm are about 226.8 points and 58 mm about 164.4;
                // the width may be off by one point.
                const PdfFacts facts = inspectPdfFile(file);
                QCOMPARE(facts.pages, 1);
                // The PDF printer rounds the page to whole points.
                QVERIFY2(std::abs(facts.width - millimetresToPoints(expected.widthMm)) <= 1.0,
                         qPrintable(QString::number(facts.width)));
                // Between about 170 and 567 points: long enough to hold the receipt, short enough
                // to show that the page was cut to its content.
                QVERIFY2(facts.height > millimetresToPoints(60) && facts.height < millimetresToPoints(200),
                         qPrintable(QString::number(facts.height)));
                QVERIFY(facts.height < 800); // not A4 (842) nor Letter (792)
            }
            QFile source(files.first());
            QVERIFY(source.open(QIODevice::ReadOnly));
            // The printed page as the printer made it (its filters turn text into outlines).
            QVERIFY(renderPng(source.readAll(),
                              QDir(testOutputFolder()).filePath(QStringLiteral("cups-%1").arg(expected.code)), 150));
        }
    }

    // A failing layout: the direct print fails with the callback's own text and submits nothing.
    void layoutFailureIsTheAnswer()
    {
        CupsPrintService service;
        PageFormat handed;
        PrintLayoutCallback failing = [&handed](PageFormat format) -> QCoro::Task<QByteArray> {
            // Noted before the throw, so the page size can be checked although the layout fails.
            handed = format;
            throw ReceiptStateError(QStringLiteral("Yazıcı sürücüsü 91 mm uzunluğundaki tek parça fişi desteklemiyor."));
            // Not reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself rather than being kept in the task until that is awaited.
            co_return QByteArray();
        };
        const PageFormat requested{millimetresToPoints(80), millimetresToPoints(91), 0, 0, 0, 0};
        auto printed = awaitResult(service.directPrint(printerQueue(), failing, QStringLiteral("fail-LAYOUT9.pdf"), requested, nullptr));
        QVERIFY(printed.error);
        QVERIFY(!printed.value);
        // The words before the colon come with the text of ReceiptStateError; the rest is the
        // callback's message unchanged.
        QCOMPARE(printFailureText(printed.error),
                 QStringLiteral("Bad state: Yazıcı sürücüsü 91 mm uzunluğundaki tek parça fişi desteklemiyor."));
        // The queue takes custom sizes: the callback was handed the job's own page.
        QVERIFY(std::abs(handed.width - requested.width) < 0.05);
        // 0.05 points are less than 0.02 mm, so this allows for rounding only and not for another
        // paper size.
        QVERIFY(std::abs(handed.height - requested.height) < 0.05);
    }

    // A scheduler that stalls, before its first answer or holding the answer to the document: the
    // print fails at its limit, the submission's connections are shut, and a job the scheduler
    // took is cancelled, so it never comes out later.
    void aStalledSchedulerIsGivenUpAtTheLimit_data()
    {
        QTest::addColumn<bool>("documentSent");
        // init() looks for this very tag to let the row run without a cupsd.
        QTest::newRow("silent scheduler") << false;
        QTest::newRow("answer to the document held") << true;
    }
    void aStalledSchedulerIsGivenUpAtTheLimit()
    {
        QFETCH(bool, documentSent);
        TestEnvironment environment;
        // Optional because setting up a queue needs the real cupsd, which the silent row does
        // without.
        std::optional<StoppedQueue> queue;
        if (documentSent) {
            queue.emplace();
            QVERIFY2(queue->ready, "the stopped queue could not be set up");
        }
        const QString path = QDir(environment.root()).filePath(QStringLiteral("stalled.sock"));
        StalledScheduler scheduler(path, documentSent ? std::optional(qEnvironmentVariable("CUPS_SERVER")) : std::nullopt);
        CupsOn service(path, queue ? queue->name : printerQueue());
        // The limit is measured on this clock, so it passes only when the test says so, however
        // long the real scheduler takes.
        ManualClock clock;
        PrinterController controller(service, PrinterControllerOptions{&clock});
        VELNORA_AWAIT(controller.initialize());

        // QCoro tasks start running at once. The task is kept instead of awaited, so the test can
        // act while the print is under way.
        QCoro::Task<bool> printing = controller.printOnlineOrder(onlineOrder());
        if (documentSent) {
            QTRY_VERIFY_WITH_TIMEOUT(scheduler.answerHeld(), 30000);
            // The job has to be in the queue before the limit passes, or there would be nothing to
            // cancel.
            QTRY_COMPARE_WITH_TIMEOUT(queue->jobs(QStringLiteral("not-completed")).size(), 1, 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(scheduler.requestWaiting(), 30000);
        }
        // Shows that it is the limit, and nothing earlier, that ends the print.
        QVERIFY(!printing.isReady());
        clock.advance(printSubmissionLimit);
        QTRY_VERIFY(printing.isReady());
        // Giving up is an ordinary false with a message in lastError(), not an exception.
        QCOMPARE(awaitResult(std::move(printing)).value, std::optional(false));
        QCOMPARE(controller.lastError(), std::optional(QStringLiteral("Fiş yazdırılamadı: Yazıcı zamanında yanıt vermedi.")));
        QVERIFY(!controller.printing());

        // A connection left open would show here as a client that is still counted.
        QTRY_COMPARE_WITH_TIMEOUT(scheduler.openClients(), 0, 10000);
        if (documentSent) {
            // The stopped queue prints nothing: a job that left it was cancelled.
            QTRY_VERIFY_WITH_TIMEOUT(queue->jobs(QStringLiteral("not-completed")).isEmpty(), 10000);
            // CUPS lists cancelled jobs among the completed ones, so the job is found here
            // although it never printed.
            QCOMPARE(queue->jobs(QStringLiteral("completed")).size(), 1);
        }
    }

    // The scheduler completes the job but keeps its answer back until the limit has passed: the
    // given-up job can no longer be cancelled, and the print counts as printed, so it is not
    // printed again.
    void aJobThatCameOutBeforeItsCancelCountsPrinted()
    {
        TestEnvironment environment;
        // Unlike the stopped queue of the case above, this one does print, so the job can finish
        // while its answer is held.
        OwnQueue queue;
        QVERIFY2(queue.ready, "the queue could not be set up");
        const QString path = QDir(environment.root()).filePath(QStringLiteral("stalled.sock"));
        StalledScheduler scheduler(path, qEnvironmentVariable("CUPS_SERVER"));
        CupsOn service(path, queue.name);
        ManualClock clock;
        PrinterController controller(service, PrinterControllerOptions{&clock});
        VELNORA_AWAIT(controller.initialize());
        // The baseline for the count at the end, taken before the print starts.
        const QStringList earlier = outputsFor(QStringLiteral("CUPSONL7"));

        QCoro::Task<bool> printing = controller.printOnlineOrder(onlineOrder());
        QTRY_VERIFY_WITH_TIMEOUT(scheduler.answerHeld(), 30000);
        // Only once the job is completed may the limit pass; a job still waiting could be
        // cancelled, and that is the other case.
        QTRY_COMPARE_WITH_TIMEOUT(queue.jobs(QStringLiteral("completed")).size(), 1, 60000);
        // The paper is out, but the controller cannot know, as the answer is still kept back.
        QVERIFY(!printing.isReady());
        clock.advance(printSubmissionLimit);
        QTRY_VERIFY_WITH_TIMEOUT(printing.isReady(), 10000);
        // A false here would invite a second print of the same receipt.
        QCOMPARE(awaitResult(std::move(printing)).value, std::optional(true));
        QVERIFY2(!controller.lastError(), qPrintable(controller.lastError().value_or(QString())));
        QVERIFY(!controller.printing());
        QVERIFY(queue.jobs(QStringLiteral("not-completed")).isEmpty());
        // Exactly one new file: the receipt came out once and was not sent again.
        QCOMPARE(outputsFor(QStringLiteral("CUPSONL7"), earlier).size(), 1);
    }

    // The child's part: a panel printing through the scheduler the parent runs, which lets the
    // limit pass and ends its run at once, as a quit then does (the end's drain, then endProcess).
    void runsAsThePrintingPanel()
    {
        // In an ordinary run this is only a part of another case, so it is skipped there.
        if (!isChild())
            QSKIP("runs as the panel of the case below");
        // A folder shared with the parent, in which the appearance of a file is the signal.
        const QString signs = qEnvironmentVariable("VELNORA_TEST_PRINT_SIGNS");
        ManualClock clock;
        CupsOn service(qEnvironmentVariable("VELNORA_TEST_PRINT_SERVER"), qEnvironmentVariable("VELNORA_TEST_PRINT_QUEUE"));
        PrinterController controller(service, PrinterControllerOptions{&clock});
        VELNORA_AWAIT(controller.initialize());
        QCoro::Task<bool> printing = controller.printOnlineOrder(onlineOrder());
        // The parent creates this file once it has seen the job in the queue. The wait keeps the
        // event loop going, so the print moves on meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(signs + u"/limit"_qs), 60000);
        clock.advance(printSubmissionLimit);
        // Lets pending work such as the cancel finish, and returns the names of whatever was cut
        // off.
        const QStringList cut = ExitWork::instance().drain();
        // The parent searches the output for the opening words of this message, so the two texts
        // must stay alike.
        if (!cut.isEmpty())
            std::fprintf(stderr, "ended before this work was done: %s\n", qPrintable(cut.join(u"; "_qs)));
        // Ends the child with code 0, which the parent checks for.
        endProcess(0);
    }

    // A quit as the limit passes, while the scheduler keeps back the answer to the document and
    // then the job's cancel: the process sends the cancel before it ends, and the job never
    // comes out.
    void aQuitPastTheLimitSendsTheCancelFirst()
    {
        // Keeps a child from starting children of its own.
        if (isChild())
            QSKIP("the parent's case");
        TestEnvironment environment;
        // A stopped queue holds the job, so only a cancel can take it out of the waiting ones.
        StoppedQueue queue;
        QVERIFY2(queue.ready, "the stopped queue could not be set up");
        const QString path = QDir(environment.root()).filePath(QStringLiteral("stalled.sock"));
        StalledScheduler scheduler(path, qEnvironmentVariable("CUPS_SERVER"), true);

        QProcess child;
        // Starts from the parent's own environment. The child needs CUPS_SERVER from it, or its
        // init() would skip the case.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QString::fromLatin1(childMarker), u"1"_qs);
        variables.insert(u"VELNORA_TEST_PRINT_SIGNS"_qs, environment.root());
        variables.insert(u"VELNORA_TEST_PRINT_SERVER"_qs, path);
        variables.insert(u"VELNORA_TEST_PRINT_QUEUE"_qs, queue.name);
        child.setProcessEnvironment(variables);
        // Qt Test runs only the function named on the command line, so this name must follow the
        // slot's.
        child.start(QCoreApplication::applicationFilePath(), {u"runsAsThePrintingPanel"_qs});
        QVERIFY(child.waitForStarted(10000));
        // Part of the waits below, so a child that dies early ends them at once instead of using
        // up the time.
        const auto ended = [&child] { return child.state() == QProcess::NotRunning; };
        const auto output = [&child] {
            // Reading empties the buffers: each call returns only what has come since the last
            // one.
            return QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        };

        QTRY_VERIFY_WITH_TIMEOUT(scheduler.answerHeld() || ended(), 60000);
        QVERIFY2(!ended(), qPrintable(output()));
        // The file that lets the limit pass is created only after this, so the child's print is
        // given up with a job to cancel.
        QTRY_COMPARE_WITH_TIMEOUT(queue.jobs(QStringLiteral("not-completed")).size(), 1, 10000);
        QFile limit(QDir(environment.root()).filePath(QStringLiteral("limit")));
        QVERIFY(limit.open(QIODevice::WriteOnly));
        limit.close();

        // Either the cancel arrives or the child is gone; the checks that follow tell the two
        // apart.
        QTRY_VERIFY_WITH_TIMEOUT(scheduler.cancelHeld() || ended(), 30000);
        QCoreApplication::processEvents(); // what the child sent before it ended
        QVERIFY2(scheduler.cancelHeld(), "the process ended before it sent the job's cancel");
        // Until now the child had no answer to its cancel. Once answered, its drain can finish and
        // the process can end.
        scheduler.releaseCancels();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 60000);
        // Kept in a variable because two checks need the same output and a second read would come
        // back empty.
        const QString said = output();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
        // A clean exit code alone is not enough, as the child exits with 0 even when its drain was
        // cut short.
        QVERIFY2(!said.contains(u"ended before this work was done"_qs), qPrintable(said));
        QTRY_VERIFY_WITH_TIMEOUT(queue.jobs(QStringLiteral("not-completed")).isEmpty(), 10000);
        QCOMPARE(queue.jobs(QStringLiteral("completed")).size(), 1); // cancelled
    }

    void unknownQueueFails()
    {
        CupsPrintService service;
        PrintLayoutCallback never = [](PageFormat) -> QCoro::Task<QByteArray> { co_return QByteArray("%PDF-1.4"); };
        // The scheduler can be reached here and only the queue is missing, so the failure has to
        // name the queue instead of the connection.
        auto printed = awaitResult(service.directPrint(QStringLiteral("NoSuchQueue"), never, QStringLiteral("x.pdf"),
                                                       PageFormat{200, 300, 0, 0, 0, 0}, nullptr));
        QVERIFY(printed.error);
        QVERIFY(printFailureText(printed.error).contains(QStringLiteral("NoSuchQueue")));
    }
};

// Supplies main() for the parent and for the process it starts, which is this same program.
VELNORA_TEST_MAIN(TestCupsPrinting)
#include "tst_cups_printing.moc"
