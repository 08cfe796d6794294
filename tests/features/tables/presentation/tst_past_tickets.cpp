/*
 * Runs the past tickets page, its controller and the ticket time parser against an in-memory
 * repository and a fake printing service, so no server or printer is needed. The helpers at the
 * top build tickets and receipts with fixed values, and the tests compare the page's texts, order
 * and dialogs with those values. Controller tests talk to the fake repository directly; page tests
 * go through a fixture that opens a real widget, whose opening starts the first list read. Answers
 * arrive a little later through the event loop, so tests check the loading state first and then
 * wait for the result. Failures, answers and gates have to be set before the action that triggers
 * the read.
 */
#include "../../dashboard/gate.h"
#include "../../../support/fake_print_service.h"
#include "await_result.h"
#include "pixel_colours.h"
#include "screenshot.h"

#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/domain/ticket_times.h"
#include "features/tables/presentation/past_tickets_controller.h"
#include "features/tables/presentation/past_tickets_page.h"
#include "test_main.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// A tickets repository whose closed tickets and details the test holds and answers.
class FakeTickets : public OfflineFirstTicketsRepository {
public:
    // Copied when a read finishes, not when it starts, so a test can still change the answer while
    // the gate holds the read.
    QList<PastTicketSummary> tickets;
    // Keyed by ticket id. An id without an entry makes the detail read fail with a 404.
    QHash<qint64, TicketReceipt> receipts;
    std::function<void()> historyFailure; // throws when set
    // Called before the lookup, so it wins even when the receipt exists.
    std::function<void()> receiptFailure;
    // While closed it holds list reads in flight. Detail reads do not pass it, which lets a test
    // ask for a detail during a list read.
    Gate historyGate;
    // Both counters rise at the start of a read, so held and failed reads count too.
    int historyReads = 0;
    int receiptReads = 0;

    // The count goes up before the first suspension, so a test can check right after a click that
    // a read was started. Failure and tickets are looked at after the gate and the pause, in that
    // order: a set failure hides the tickets.
    QCoro::Task<QList<PastTicketSummary>> history() override
    {
        ++historyReads;
        co_await historyGate.pass();
        co_await pause();
        if (historyFailure)
            historyFailure();
        QList<PastTicketSummary> copy = tickets;
        co_return copy;
    }
    // Waits, then fails on request, then looks the id up. The explicit check matters because
    // QHash::value would return a default receipt for an unknown id and the failure would go
    // unnoticed.
    QCoro::Task<TicketReceipt> receipt(qint64 ticketId) override
    {
        ++receiptReads;
        co_await pause();
        if (receiptFailure)
            receiptFailure();
        if (!receipts.contains(ticketId))
            throw ApiException(u"Adisyon bulunamadı."_s, 404);
        TicketReceipt copy = receipts.value(ticketId);
        co_return copy;
    }

private:
    // Suspends for 2 ms so that an answer never arrives within the call that asked for it. Without
    // this the spinner and the `loading` state would be over before a test could see them. The
    // timer lives in the coroutine's frame and so outlasts the wait.
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(2);
        co_await timer;
    }
};

// The subtotal is set equal to the total. The default of 2 persons is what the detail test expects
// to read in the dialog.
PastTicketSummary summary(qint64 id, const QString &code, const QString &table, const QString &opened,
                          const QString &closed, double total, qint64 persons = 2)
{
    PastTicketSummary ticket;
    ticket.id = id;
    ticket.orderCode = code;
    ticket.tableName = table;
    ticket.openedAt = opened;
    ticket.closedAt = closed;
    ticket.total = total;
    ticket.subtotal = total;
    ticket.personCount = persons;
    return ticket;
}

// Times of every kind: day-first, ISO with a zone that must not be applied, ISO with a space,
// and texts that read as no time.
QList<PastTicketSummary> sampleTickets()
{
    // By closing time MS-102 (11:30) leads, then LD-700 (11:00 as written), then MS-101 (00:10);
    // ms-9 has no closing time. Applying the -02:00 would turn 11:00 into 13:00 UTC and move
    // LD-700 to the top, so the sort tests would notice it. The ids run from 1 in list order, and
    // the detail test relies on that.
    return {summary(1, u"MS-101"_s, u"Teras 2"_s, u"31.07.2026 23:29"_s, u"01.08.2026 00:10"_s, 1234.5),
            summary(2, u"MS-102"_s, u"Bahçe 12"_s, u"01.08.2026 10:00"_s, u"01.08.2026 11:30"_s, 80),
            summary(3, u"LD-700"_s, u"İÇ-1"_s, u"bilinmiyor"_s, u"2026-08-01T11:00:00-02:00"_s, 150),
            summary(4, u"ms-9"_s, u"Salon"_s, u"2026-07-30 18:00:00"_s, QString(), 0)};
}

// Variant and options may be empty; the detail dialog is expected to leave empty parts out of the
// item's name.
TicketItem item(const QString &product, const QString &variant, const QString &options, qint64 quantity,
                double total)
{
    TicketItem line;
    line.productName = product;
    line.variantName = variant;
    line.optionNames = options;
    line.quantity = quantity;
    line.total = total;
    return line;
}

// The three items add up to 300 + 347.5 + 210 = 857.5, and the payments repeat the same amounts.
TicketReceipt receiptOf(const PastTicketSummary &ticket, bool withPayments)
{
    TicketReceipt receipt;
    receipt.ticket = ticket;
    // One item with a name alone, one with variant and options, and one with options but no
    // variant, so the joining of the name parts is tried in each of these forms.
    receipt.items = {item(u"Künefe"_s, QString(), QString(), 2, 300),
                     item(u"Adana Kebap"_s, u"Tam"_s, u"Az acılı, Sarımsaklı yoğurt"_s, 1, 347.5),
                     item(u"Lahmacun"_s, QString(), u"Acılı"_s, 3, 210)};
    if (withPayments) {
        // "havale" stands for a payment kind without a label of its own: the dialog is expected to
        // show it as "Diğer".
        receipt.payments = {{1, u"cash"_s, 300, {}}, {2, u"credit_card"_s, 347.5, {}}, {3, u"havale"_s, 210, {}}};
    }
    // Replaces the total copied from the summary, so the receipt differs from its table row:
    // MS-101 has 1234.5 in the list and 857.5 here. A dialog that showed the row's total would
    // fail.
    receipt.ticket.total = 857.5;
    return receipt;
}

// Reduces tickets to their codes so that the page's own list can be compared with the rows of the
// table.
QStringList codes(const QList<PastTicketSummary> &tickets)
{
    QStringList list;
    for (const PastTicketSummary &ticket : tickets)
        list << ticket.orderCode;
    return list;
}

// The codes in the order the table shows them.
QStringList shownCodes(DataTable &table)
{
    QStringList list;
    for (const DataTableRow &row : table.rows())
        list << row.value(0).toString();
    return list;
}

// Asks the table which header holds the column, then clicks the middle of that section, away from
// the edges where a press would start a resize. The event goes to the viewport because that is the
// widget in which a QHeaderView receives its mouse events.
void clickHeading(DataTable &table, int column)
{
    QHeaderView *header = table.headerOf(column);
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The body's widget on screen: spinner, error, empty text or table.
QString bodyShown(QWidget &page)
{
    for (const char *key : {"pastTicketsSpinner", "pastTicketsError", "pastTicketsEmpty", "pastTicketsTable"}) {
        auto *widget = page.findChild<QWidget *>(QString::fromLatin1(key));
        if (widget && widget->isVisible())
            return QString::fromLatin1(key);
    }
    return u"none"_s;
}

// A page over the fake repository and a printer controller over a fake printing service.
struct PageFixture {
    explicit PageFixture(bool dark = false)
    {
        repository.tickets = sampleTickets();
        // Every sample ticket gets a receipt; ticket 2 is the one without payments.
        for (const PastTicketSummary &ticket : repository.tickets)
            repository.receipts.insert(ticket.id, receiptOf(ticket, ticket.id != 2));
    }
    // Sets up the printer controller before the page exists and returns while the first list read
    // is still running. Call loaded() before looking at rows.
    PastTicketsPage &open(bool dark = false, int width = 1200)
    {
        VELNORA_AWAIT(printer.initialize());
        page = std::make_unique<PastTicketsPage>(PanelPalette(dark), [this] { ++backs; }, printer, repository);
        page->resize(width, 760);
        page->show();
        return *page;
    }
    // Spins the event loop until no read is in flight. It says nothing about success: a failed
    // read ends loading as well.
    void loaded() { QTRY_VERIFY(!page->controller().loading()); }
    // Null while no dialog is open. Fetch it again after closing and reopening, as the earlier
    // overlay is gone.
    ModalOverlay *detail() { return ModalOverlay::topmost(page.get()); }

    // The order of these members matters. `printing` must exist before `printer` is built on it,
    // and since members are destroyed in reverse, the page goes before the printer controller and
    // the repository it was given.
    FakeTickets repository;
    FakePrintService printing;
    PrinterController printer{printing};
    std::unique_ptr<PastTicketsPage> page;
    int backs = 0;
};

// Passes a null parent on as a null label, so the lookup itself does not crash.
QLabel *labelIn(QWidget *parent, const QString &key)
{
    return parent ? parent->findChild<QLabel *>(key) : nullptr;
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestPastTickets : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the colours and sizes measured later come from the app's
    // theme and not from the platform's style.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // Time texts: the two forms read as written; anything else reads as no time.
    void readsTicketTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // ISO form of the key, or empty for none
        QTest::newRow("day-first") << u"31.07.2026 23:29"_s << u"2026-07-31T23:29:00.000"_s;
        QTest::newRow("day-first, seconds") << u"1.8.2026 9:05:07"_s << u"2026-08-01T09:05:07.000"_s;
        QTest::newRow("ISO") << u"2026-07-31T23:29:00"_s << u"2026-07-31T23:29:00.000"_s;
        // The offset is dropped, not applied: the key reads back as 11:00, not 13:00.
        QTest::newRow("ISO, zone as written") << u"2026-08-01T11:00:00-02:00"_s << u"2026-08-01T11:00:00.000"_s;
        QTest::newRow("ISO, Z and fraction") << u"2026-08-01T11:00:00.25Z"_s << u"2026-08-01T11:00:00.250"_s;
        QTest::newRow("ISO with a space") << u"2026-07-30 18:00"_s << u"2026-07-30T18:00:00.000"_s;
        QTest::newRow("no such day") << u"31.02.2026 10:00"_s << QString();
        // A day without a time is no ticket time; it is not taken as midnight.
        QTest::newRow("date only") << u"2026-07-31"_s << QString();
        QTest::newRow("word") << u"bilinmiyor"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void readsTicketTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<qint64> key = ticketTimeKey(text);
        // Checked first, so the key is read only when there is one.
        QCOMPARE(key.has_value(), !expected.isEmpty());
        if (key)
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(*key, Qt::UTC).toString(Qt::ISODateWithMs), expected + u"Z"_s);
    }

    void loadFailures_data()
    {
        QTest::addColumn<std::function<void()>>("failure");
        QTest::addColumn<QString>("expected");
        // The lambda is wrapped because Qt Test compares the type of each value with the type of
        // its column, and a bare lambda has a type of its own.
        QTest::newRow("the server's message") << std::function<void()>([] {
            throw ApiException(u"Yetkiniz yok."_s, 403);
        }) << u"Yetkiniz yok."_s;
        QTest::newRow("unreachable, nothing cached") << std::function<void()>([] {
            throw ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
        }) << u"Sunucuya ulaşılamadı."_s;
        // An exception that is not an ApiException has no text meant for the user, so the
        // controller's fixed text is expected and "bad answer" must not appear.
        QTest::newRow("any other failure") << std::function<void()>([] {
            throw std::runtime_error("bad answer");
        }) << u"Geçmiş adisyonlar alınamadı."_s;
    }
    void loadFailures()
    {
        QFETCH(std::function<void()>, failure);
        QFETCH(QString, expected);
        FakeTickets repository;
        repository.tickets = sampleTickets();
        PastTicketsController controller(repository);
        QSignalSpy changes(&controller, &ChangeNotifier::changed);

        // A failure before any list: no tickets, the text.
        repository.historyFailure = failure;
        VELNORA_AWAIT(controller.load());
        QCOMPARE(controller.error(), std::optional<QString>(expected));
        QVERIFY(controller.tickets().isEmpty());
        QVERIFY(!controller.loading());
        // Two notifications for one load: one as it starts and one as it ends.
        QCOMPARE(changes.size(), 2);

        // A success clears the error; a later failure keeps the list.
        repository.historyFailure = {};
        VELNORA_AWAIT(controller.load());
        QVERIFY(!controller.error());
        QCOMPARE(controller.tickets(), sampleTickets());
        repository.historyFailure = failure;
        VELNORA_AWAIT(controller.load());
        QCOMPARE(controller.error(), std::optional<QString>(expected));
        QCOMPARE(controller.tickets(), sampleTickets());
        QVERIFY(!controller.loading());
        // Three loads with two notifications each.
        QCOMPARE(changes.size(), 6);

        // A detail read fails the same way, with its own fall-back, and is not kept.
        repository.receipts.insert(1, receiptOf(sampleTickets().first(), true));
        repository.receiptFailure = failure;
        QCOMPARE(VELNORA_AWAIT(controller.receipt(1)), std::nullopt);
        // An ApiException's text is expected unchanged. For the other failure, `expected` is the
        // list's fall-back text, and here the detail's own fall-back has to take its place.
        QCOMPARE(*controller.error(), expected == PastTicketsController::loadFailedText
                                          ? PastTicketsController::receiptFailedText
                                          : expected);
        QVERIFY(!controller.hasReceipt(1));
        repository.receiptFailure = {};
        QVERIFY(VELNORA_AWAIT(controller.receipt(1)).has_value());
        // The failed read was not remembered, so the second call went to the repository again: one
        // failed and one successful read.
        QCOMPARE(repository.receiptReads, 2);
        QVERIFY(!controller.error());
    }

    // A detail is read once: later calls answer at once, even during a list read, and leave
    // `loading`, `error` and the listeners alone. Overlapping list reads both run.
    void readsEachDetailOnce()
    {
        FakeTickets repository;
        repository.tickets = sampleTickets();
        const TicketReceipt expected = receiptOf(sampleTickets().first(), true);
        repository.receipts.insert(1, expected);
        PastTicketsController controller(repository);
        QSignalSpy changes(&controller, &ChangeNotifier::changed);

        // The coroutine runs up to its first suspension when called, so `loading` is already true
        // before anything awaits it.
        auto first = controller.receipt(1);
        QVERIFY(controller.loading());
        QCOMPARE(VELNORA_AWAIT(std::move(first)), std::optional<TicketReceipt>(expected));
        QCOMPARE(repository.receiptReads, 1);
        QCOMPARE(changes.size(), 2);

        // Holds both list reads, so the detail call below is certain to happen while they are in
        // flight.
        repository.historyGate.close();
        auto load = controller.load();
        auto again = controller.load();
        QVERIFY(controller.loading());
        // Two from the detail read plus one for the start of each load. Neither load has ended
        // yet.
        QCOMPARE(changes.size(), 4);
        QCOMPARE(VELNORA_AWAIT(controller.receipt(1)), std::optional<TicketReceipt>(expected));
        QCOMPARE(repository.receiptReads, 1);
        // Still true because of the held list reads: answering from the kept receipt must not end
        // a loading state that belongs to them.
        QVERIFY(controller.loading());
        QCOMPARE(changes.size(), 4);
        repository.historyGate.open();
        VELNORA_AWAIT(std::move(load));
        VELNORA_AWAIT(std::move(again));
        QCOMPARE(repository.historyReads, 2);
        // Checked after both loads have ended, since overlapping reads share the one `loading`
        // state.
        QVERIFY(!controller.loading());
        QCOMPARE(controller.tickets(), sampleTickets());
    }

    // The time columns order readable times by time and put the unreadable ones first
    // ascending; the list opens newest closing first.
    void sortsByColumns_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("opens by Kapanış, newest first")
            << QList<int>{} << QStringList{u"MS-102"_s, u"LD-700"_s, u"MS-101"_s, u"ms-9"_s} << false;
        // The numbers are column indexes. The first click on another column sorts ascending and a
        // second click on it turns the order round.
        QTest::newRow("Açılış ascending") << QList<int>{2}
                                         << QStringList{u"LD-700"_s, u"ms-9"_s, u"MS-101"_s, u"MS-102"_s} << true;
        QTest::newRow("Açılış descending") << QList<int>{2, 2}
                                           << QStringList{u"MS-102"_s, u"MS-101"_s, u"ms-9"_s, u"LD-700"_s} << false;
        // The list already opens sorted by this column, descending, so a single click turns it to
        // ascending.
        QTest::newRow("Kapanış ascending") << QList<int>{3}
                                           << QStringList{u"ms-9"_s, u"MS-101"_s, u"LD-700"_s, u"MS-102"_s} << true;
        QTest::newRow("Adisyon No ascending, any case")
            << QList<int>{0} << QStringList{u"LD-700"_s, u"MS-101"_s, u"MS-102"_s, u"ms-9"_s} << true;
        // Bahçe, İÇ, Salon, Teras. A comparison by character code would put İ behind the plain
        // letters and LD-700 last.
        QTest::newRow("Masa ascending") << QList<int>{1}
                                        << QStringList{u"MS-102"_s, u"LD-700"_s, u"ms-9"_s, u"MS-101"_s} << true;
        // 0, 80, 150, 1234.5. Sorted by the shown texts, "1.234,50 TL" would come before "150,00
        // TL" and "80,00 TL".
        QTest::newRow("Toplam ascending by amount")
            << QList<int>{4} << QStringList{u"ms-9"_s, u"MS-102"_s, u"LD-700"_s, u"MS-101"_s} << true;
        QTest::newRow("Toplam descending") << QList<int>{4, 4}
                                           << QStringList{u"MS-101"_s, u"LD-700"_s, u"MS-102"_s, u"ms-9"_s} << false;
        // A click on the actions column leaves the opening order, column and direction as they
        // were.
        QTest::newRow("İşlemler does not sort")
            << QList<int>{5} << QStringList{u"MS-102"_s, u"LD-700"_s, u"MS-101"_s, u"ms-9"_s} << false;
    }
    void sortsByColumns()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, expected);
        QFETCH(bool, ascending);
        PageFixture f;
        PastTicketsPage &page = f.open();
        f.loaded();
        DataTable &table = *page.table();
        for (int column : clicks)
            clickHeading(table, column);
        QCOMPARE(shownCodes(table), expected);
        // The page's own list has to follow the same order as the table's rows.
        QCOMPARE(codes(page.shownTickets()), expected);
        QCOMPARE(page.isSortAscending(), ascending);
        // Column 3 is the opening sort. It is also expected after a click on column 5, which
        // cannot become the sort column.
        QCOMPARE(table.sortColumn(), clicks.isEmpty() || clicks.last() == 5 ? 3 : clicks.last());
        // The texts are shown as sent.
        QCOMPARE(table.rows().at(expected.indexOf(u"LD-700"_s)).value(3).toString(), u"2026-08-01T11:00:00-02:00"_s);
        QCOMPARE(table.rows().at(expected.indexOf(u"MS-101"_s)).value(4).toString(), u"1.234,50 TL"_s);
    }

    void searchesCodesAndTables_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trimmed, any case") << u" ms-"_s << QStringList{u"MS-102"_s, u"MS-101"_s, u"ms-9"_s};
        // MS-101 matches through its table "Teras 2". LD-700 and ms-9 have a 2 in their times but
        // not in code or table, so they must stay out.
        QTest::newRow("table names too") << u"2"_s << QStringList{u"MS-102"_s, u"MS-101"_s};
        // "1.234" occurs in the shown total of MS-101, so a search over amounts would find it.
        QTest::newRow("nothing else is searched") << u"1.234"_s << QStringList{};
    }
    void searchesCodesAndTables()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        PageFixture f;
        PastTicketsPage &page = f.open();
        f.loaded();
        // The rows are compared straight after this, without waiting, so the filter has to act
        // within the text change.
        page.findChild<QLineEdit *>(u"pastTicketSearch"_s)->setText(query);
        QCOMPARE(shownCodes(*page.table()), expected);
        QCOMPARE(bodyShown(page), expected.isEmpty() ? u"pastTicketsEmpty"_s : u"pastTicketsTable"_s);
        if (expected.isEmpty())
            QCOMPARE(page.findChild<QLabel *>(u"pastTicketsEmpty"_s)->text(), u"Kapanmış adisyon bulunamadı."_s);
    }

    // Spinner only without tickets, the error only without tickets, then the empty text, then the table.
    void showsTheBodyByPrecedence()
    {
        PageFixture f;
        // Set before opening, as the page's first read starts there.
        f.repository.historyFailure = [] { throw ApiException(u"Sunucu hatası."_s, 500); };
        PastTicketsPage &page = f.open();
        QCOMPARE(bodyShown(page), u"pastTicketsSpinner"_s);
        QTRY_COMPARE(bodyShown(page), u"pastTicketsError"_s);
        QCOMPARE(page.findChild<QLabel *>(u"errorRetryText"_s)->text(), u"Sunucu hatası."_s);

        // "Tekrar Dene" with an empty answer: the empty text.
        f.repository.historyFailure = {};
        const QList<PastTicketSummary> all = f.repository.tickets;
        f.repository.tickets.clear();
        page.findChild<QPushButton *>(u"retryButton"_s)->click();
        // The click itself starts the second read. With the tickets still missing, the spinner
        // takes the place of the error.
        QCOMPARE(f.repository.historyReads, 2);
        QCOMPARE(bodyShown(page), u"pastTicketsSpinner"_s);
        QTRY_COMPARE(bodyShown(page), u"pastTicketsEmpty"_s);

        // "Yenile" brings the list; a reload in flight keeps the table, and a failed one too.
        f.repository.tickets = all;
        auto *reload = page.findChild<QPushButton *>(u"pastTicketsReloadButton"_s);
        reload->click();
        QTRY_COMPARE(bodyShown(page), u"pastTicketsTable"_s);
        f.loaded();
        // Closed before the click so that the reload stays in flight while the table and the
        // button are checked.
        f.repository.historyGate.close();
        f.repository.historyFailure = [] { throw ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true); };
        reload->click();
        QVERIFY(page.controller().loading());
        QVERIFY(reload->isEnabled());
        QCOMPARE(bodyShown(page), u"pastTicketsTable"_s);
        f.repository.historyGate.open();
        f.loaded();
        // The controller keeps the error although the page does not show it: with tickets present
        // the table comes first.
        QCOMPARE(page.controller().error(), std::optional<QString>(u"Sunucuya ulaşılamadı."_s));
        QCOMPARE(bodyShown(page), u"pastTicketsTable"_s);
        QCOMPARE(shownCodes(*page.table()).size(), 4);
        QVERIFY(!page.findChild<QWidget *>(u"pastTicketsError"_s)->isVisible());

        // Runs the callback handed to the page, which the fixture counts in `backs`.
        page.findChild<QPushButton *>(u"pastTicketsOpenFloorButton"_s)->click();
        QCOMPARE(f.backs, 1);
    }

    void showsTheDetail_data()
    {
        QTest::addColumn<qint64>("ticketId");
        QTest::addColumn<QStringList>("payments");
        // Expected texts alternate between label and amount, in the order of the receipt's
        // payments.
        QTest::newRow("with payments") << qint64(1)
                                       << QStringList{u"Nakit"_s, u"300,00 TL"_s, u"Kredi Kartı"_s, u"347,50 TL"_s,
                                                      u"Diğer"_s, u"210,00 TL"_s};
        QTest::newRow("without payments") << qint64(2) << QStringList{};
    }
    void showsTheDetail()
    {
        QFETCH(qint64, ticketId);
        QFETCH(QStringList, payments);
        PageFixture f;
        PastTicketsPage &page = f.open();
        f.loaded();
        // Ids start at 1 in the sample list, so id 1 is index 0.
        const PastTicketSummary ticket = f.repository.tickets.at(int(ticketId) - 1);
        // The cell is looked up by ticket id, not by row position: MS-101 has id 1 but stands
        // third in the opening order.
        QWidget *button = page.table()->cellWidget(ticketId, PastTicketsPage::actionsColumn);
        auto *detailButton = button->findChild<QToolButton *>(u"pastTicketDetail-"_s + ticket.orderCode);
        QVERIFY(detailButton);
        QCOMPARE(detailButton->toolTip(), u"Detayı Gör"_s);
        detailButton->click();
        QTRY_VERIFY(f.detail());
        QWidget *card = f.detail()->card();
        QCOMPARE(card->objectName(), u"pastTicketDetailDialog"_s);
        QCOMPARE(card->width(), 680);
        QCOMPARE(labelIn(card, u"pastTicketDetailCode"_s)->text(), ticket.orderCode);
        QCOMPARE(labelIn(card, u"pastTicketDetailTable"_s)->text(), ticket.tableName);
        QCOMPARE(labelIn(card, u"pastTicketDetailPersons"_s)->text(), u"2"_s);
        QCOMPARE(labelIn(card, u"pastTicketDetailOpened"_s)->text(), ticket.openedAt);
        QCOMPARE(labelIn(card, u"pastTicketDetailClosed"_s)->text(), ticket.closedAt);

        QStringList names, quantities, amounts;
        // findChildren returns children in the order they were added, so the texts can be compared
        // with the receipt's items one by one.
        for (QWidget *line : card->findChildren<QWidget *>(u"pastTicketItem"_s)) {
            names << labelIn(line, u"itemName"_s)->text();
            quantities << labelIn(line, u"itemQuantity"_s)->text();
            amounts << labelIn(line, u"itemAmount"_s)->text();
            QCOMPARE(labelIn(line, u"itemQuantity"_s)->width(), 60);
            QCOMPARE(labelIn(line, u"itemAmount"_s)->width(), 110);
        }
        // Product, variant and options are joined with " · " and empty parts leave no separator:
        // "Künefe" stands alone and "Lahmacun · Acılı" skips the missing variant.
        QCOMPARE(names, (QStringList{u"Künefe"_s, u"Adana Kebap · Tam · Az acılı, Sarımsaklı yoğurt"_s,
                                     u"Lahmacun · Acılı"_s}));
        QCOMPARE(quantities, (QStringList{u"2"_s, u"1"_s, u"3"_s}));
        QCOMPARE(amounts, (QStringList{u"300,00 TL"_s, u"347,50 TL"_s, u"210,00 TL"_s}));

        QStringList paymentTexts;
        const QList<QLabel *> paymentLabels = card->findChildren<QLabel *>(u"pastTicketPaymentLabel"_s);
        const QList<QLabel *> paymentValues = card->findChildren<QLabel *>(u"pastTicketPayment"_s);
        // Makes sure both lists can be read with the same index in the loop below.
        QCOMPARE(paymentLabels.size(), paymentValues.size());
        for (qsizetype i = 0; i < paymentLabels.size(); ++i)
            paymentTexts << paymentLabels.at(i)->text() << paymentValues.at(i)->text();
        QCOMPARE(paymentTexts, payments);
        // One divider under the label rows, one before the total, and one before the payments.
        QCOMPARE(card->findChildren<QFrame *>(u"pastTicketDetailDivider"_s).size(), payments.isEmpty() ? 2 : 3);
        // The receipt's total, not the row's, which is 1234.5 for ticket 1 and 80 for ticket 2.
        QCOMPARE(labelIn(card, u"pastTicketDetailTotal"_s)->text(), u"Toplam: 857,50 TL"_s);
        QCOMPARE(labelIn(card, u"pastTicketDetailTotal"_s)->palette().color(QPalette::WindowText),
                 QColor::fromRgba(0xFF12B886));
        QCOMPARE(card->findChild<QPushButton *>(u"printReceiptButton"_s)->text(), u"Fiş Yazdır"_s);

        // "Kapat" closes; opening again reads nothing and leaves `loading` alone.
        card->findChild<QPushButton *>(u"pastTicketDetailClose"_s)->click();
        QTRY_VERIFY(!f.detail());
        // Created after the first detail read, so it records the reopening alone.
        QSignalSpy changes(&page.controller(), &ChangeNotifier::changed);
        // Looked up again, so the test does not depend on the table having kept the same cell
        // widget.
        detailButton = page.table()->cellWidget(ticketId, PastTicketsPage::actionsColumn)
                           ->findChild<QToolButton *>(u"pastTicketDetail-"_s + ticket.orderCode);
        detailButton->click();
        QTRY_VERIFY(f.detail());
        QCOMPARE(f.repository.receiptReads, 1);
        QCOMPARE(changes.size(), 0);
        if (payments.isEmpty())
            QVERIFY(!saveScreenshot(page, 1200, u"past_ticket_detail_without_payments"_s).isEmpty());
        else
            QVERIFY(!saveScreenshot(page, 1200, u"past_ticket_detail_light"_s).isEmpty());

        // Recolouring keeps the dialog and the search.
        page.findChild<QLineEdit *>(u"pastTicketSearch"_s)->setText(u"ms"_s);
        page.setPanelPalette(PanelPalette(true));
        QVERIFY(f.detail());
        // Goes through detail() again for the reopened dialog's card. White text shows that the
        // open dialog itself took the dark palette.
        QCOMPARE(labelIn(f.detail()->card(), u"pastTicketDetailCode"_s)->palette().color(QPalette::WindowText),
                 QColor(Qt::white));
        QCOMPARE(page.findChild<QLineEdit *>(u"pastTicketSearch"_s)->text(), u"ms"_s);
        if (!payments.isEmpty())
            QVERIFY(!saveScreenshot(page, 1200, u"past_ticket_detail_dark"_s).isEmpty());
    }

    // A failed detail read opens nothing and keeps the table.
    void aFailedDetailOpensNothing()
    {
        PageFixture f;
        PastTicketsPage &page = f.open();
        f.loaded();
        f.repository.receiptFailure = [] { throw ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true); };
        // Awaited directly, not clicked: once it returns the failure has been handled, so a
        // missing dialog means that none was opened and not that it is still to come.
        VELNORA_AWAIT(page.openDetails(1));
        QVERIFY(!f.detail());
        QCOMPARE(bodyShown(page), u"pastTicketsTable"_s);
        QCOMPARE(page.controller().error(), std::optional<QString>(u"Sunucuya ulaşılamadı."_s));
    }

    // Without a usable printer the printer controller's text comes behind the snack bar shown,
    // and the dialog stays.
    void reprintsWithoutAPrinter()
    {
        PageFixture f;
        PastTicketsPage &page = f.open();
        f.loaded();
        VELNORA_AWAIT(page.openDetails(1));
        QVERIFY(f.detail());
        // Occupies the snack bar first, so the printer's text has to queue. The waiting count of 1
        // shows that it did not replace the message on screen.
        SnackBar::showMessage(&page, u"Önceki mesaj"_s);
        f.detail()->card()->findChild<QPushButton *>(u"printReceiptButton"_s)->click();
        QTRY_COMPARE(SnackBar::waitingCount(&page), 1);
        QCOMPARE(SnackBar::shown(&page)->message(), u"Önceki mesaj"_s);
        // Hiding the shown message brings up the next one at once.
        SnackBar::hideShown(&page);
        QCOMPARE(SnackBar::shown(&page)->message(), u"Bilgisayarda kullanılabilir yazıcı bulunamadı."_s);
        QVERIFY(f.detail());
        // Clears the bar, otherwise the success text below would wait behind this message instead
        // of being shown.
        SnackBar::hideShown(&page);

        // With a printer: the success text.
        f.printing.printers = {printerNamed(u"VelnoraPDF"_s, u"Velnora PDF"_s, true, true)};
        // The controller read the printers when the page was opened, so it has to read them again
        // to learn of the new one.
        VELNORA_AWAIT(f.printer.refreshPrinters());
        QCOMPARE(VELNORA_AWAIT(page.print(f.repository.receipts.value(1))), true);
        QCOMPARE(SnackBar::shown(&page)->message(), u"Masa adisyon fişi yazıcıya gönderildi."_s);
        // The job is named after the ticket's order code.
        QCOMPARE(f.printing.jobs.last().jobName, u"MS-101.pdf"_s);
    }

    // Under the pointer the detail button keeps its eye: the symbol contrasts with the hover fill,
    // in both themes.
    void theHoveredDetailButtonKeepsItsSymbol_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theHoveredDetailButtonKeepsItsSymbol()
    {
        QFETCH(bool, dark);
        PageFixture f;
        PastTicketsPage &page = f.open(dark, 1300);
        f.loaded();
        // The window must be on screen before the pointer is moved, or the button may not receive
        // the hover.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QToolButton *button = nullptr;
        // Searches again on every try, because the cell's button may not exist or be visible at
        // first. The null check comes before isVisible(), and the pointer is kept for the steps
        // below.
        QTRY_VERIFY((button = page.findChild<QToolButton *>(u"pastTicketDetail-MS-101"_s)) && button->isVisible());
        QTest::mouseMove(button, button->rect().center());
        QTRY_VERIFY(button->underMouse());
        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        // The button's rectangle in page coordinates, which are those of the grabbed picture.
        const QRect area(button->mapTo(&page, QPoint(0, 0)), button->size());
        saveImage(shown.copy(area.adjusted(-40, -10, 10, 10)), u"past_ticket_detail_hovered_%1"_s.arg(dark ? u"dark"_s : u"light"_s));
        // Only where the symbol is drawn: the page around the button's rounded corners would
        // contrast with a blank fill as well.
        QRect symbolArea(QPoint(0, 0), button->iconSize());
        symbolArea.moveCenter(area.center());
        // The fill is determined first because the symbol's colour is looked for against it.
        const QColor fill = groundColour(shown, symbolArea);
        const QColor symbol = inkColour(shown, fill, symbolArea);
        const qreal contrast = contrastRatio(symbol, fill);
        // Equal colours have a ratio of 1, so a symbol that vanishes into the hover fill fails
        // well below the limit of 3.
        QVERIFY2(contrast >= 3, qPrintable(u"symbol %1 on %2: %3:1"_s.arg(symbol.name(), fill.name()).arg(contrast, 0, 'f', 2)));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three widths in two themes make six rows, and each row saves a picture under its own
        // name.
        for (int width : {1300, 1000, 650}) {
            QTest::addRow("%d light", width) << width << false;
            QTest::addRow("%d dark", width) << width << true;
        }
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        PageFixture f;
        // Adds eight tickets to the four samples, before opening. Minutes run from 10 to 45 and
        // the day is 02 for the first four and 03 for the rest. From i = 10 the minutes would
        // reach 60 and the times would no longer be readable. These tickets have no receipts, so
        // their details cannot be opened.
        for (int i = 0; i < 8; ++i) {
            f.repository.tickets << summary(10 + i, u"LD-%1"_s.arg(710 + i), i % 2 ? u"BAHÇE %1"_s.arg(i) : u"İÇ-%1"_s.arg(i),
                                            u"0%1.08.2026 19:%2"_s.arg(2 + i / 4).arg(10 + i * 5),
                                            u"0%1.08.2026 21:%2"_s.arg(2 + i / 4).arg(10 + i * 5), 245.5 * (i + 1));
        }
        PastTicketsPage &page = f.open(dark, width);
        f.loaded();
        // An empty result means that no picture was saved.
        QVERIFY(!saveScreenshot(page, width, u"past_tickets_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s))
                     .isEmpty());
    }
};

// The test class is declared in a .cpp file, so its generated .moc has to be included after the
// class; without it the Q_OBJECT members would have no definitions and linking would fail.
VELNORA_TEST_MAIN(TestPastTickets)
#include "tst_past_tickets.moc"
