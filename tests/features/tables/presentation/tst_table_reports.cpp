/*
 * Tests the table reports controller and the reports page on top of it, with a scripted repository
 * whose answers, failures and timing the tests choose. Each read gets its own gate, so two reads
 * can be finished in either order, or after the controller or page has gone. Page tests mostly use
 * a shared fixture that shows the page, swaps in a report and awaits the refresh, then checks
 * cards, chips, date fields, chart and table by object name. The date picker is also checked by
 * pixels, since the marked day and the faded future days show just there.
 */
#include "../../dashboard/gate.h"
#include "await_result.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"

#include "core/async/fire_and_forget.h"
#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "features/orders/domain/order_money.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/presentation/table_reports_controller.h"
#include "features/tables/presentation/table_reports_page.h"
#include "test_main.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// One recorded read. The dates are optional so that a period sent by name alone can be told from
// one sent with dates, even empty ones; the defaulted comparison covers all three fields.
struct ReportCall {
    QString filter;
    std::optional<QString> start;
    std::optional<QString> end;
    bool operator==(const ReportCall &) const = default;
};

ReportProduct product(const QString &name, qint64 sold, double revenue, std::optional<QString> lastSale = std::nullopt)
{
    // The sold count also fills the first field. The fifth is revenue per piece, 9000 / 30 = 300
    // for "Adana Kebap", and the check on `sold` avoids a division by zero for a product without
    // sales.
    return {sold, name, sold, revenue, sold ? revenue / double(sold) : 0, std::move(lastSale)};
}

// A report with every section filled; its range as given.
TableReport fullReport(const QString &start = u"2026-07-25"_s, const QString &end = u"2026-07-31"_s)
{
    // The figures agree with each other: 5000 + 4234.5 makes the 9234.5 of the week, which the
    // three hours and the seven chart days also add up to; 8 + 14 + 20 gives the 42 orders, and
    // 9234.5 / 42 rounds to 219.87. Keep the sums in step when changing one.
    TableReport report;
    report.range = {start, end};
    report.quickSummaries = {{u"Bugün"_s, 1200, 800, 2000},
                             {u"Dün"_s, 600, 400, 1000},
                             {u"Bu Hafta"_s, 5000, 4234.5, 9234.5},
                             {u"Bu Ay"_s, 21000, 19000, 40000}};
    report.kpis = {9234.5, 42, 219.87, 2.46, u"Cuma"_s, u"21:00-22:00"_s};
    report.businessHealth = {u"Adana Kebap"_s, 219.87, 96, 103, u"21:00-22:00"_s, u"%12"_s};
    report.topProducts = {product(u"Adana Kebap"_s, 30, 9000), product(u"Çay"_s, 80, 1200),
                          product(u"Künefe"_s, 22, 3300), product(u"Ayran"_s, 40, 1400),
                          product(u"Lahmacun ve yanında çok uzun bir adla gelen acılı ezme tabağı"_s, 18, 2700)};
    report.lowProducts = {product(u"Sütlaç"_s, 2, 180), product(u"Soda"_s, 3, 75)};
    report.hourly = {{u"12:00-13:00"_s, 8, 1820}, {u"19:00-20:00"_s, 14, 3020.5}, {u"21:00-22:00"_s, 20, 4394}};
    report.payments.items = {{u"Nakit"_s, 5000, 54.1}, {u"Kredi Kartı"_s, 4234.5, 45.9}};
    report.refunds = {2, 310, {{u"Trendyol Go"_s, 1, 160}, {u"Getir %1"_s, 1, 150}}}; // a name holding "%1" stays whole
    // Two products have no last sale, and three have "çay" in the name in different casing. The
    // search and sort tests below rely on exactly these six rows.
    report.productReport = {product(u"Adana Kebap"_s, 30, 9000, u"31.07.2026 22:10"_s),
                            product(u"Çay"_s, 80, 1200, u"31.07.2026 23:05"_s),
                            product(u"Bitki Çayı"_s, 12, 240),
                            product(u"ÇAYKARA SALATASI"_s, 5, 550, u"30.07.2026 13:00"_s),
                            product(u"Künefe"_s, 22, 3300, u"31.07.2026 21:40"_s),
                            product(u"Türk Kahvesi"_s, 15, 900)};
    report.chart = {{u"25.07"_s, u"26.07"_s, u"27.07"_s, u"28.07"_s, u"29.07"_s, u"30.07"_s, u"31.07"_s},
                    {800, 1200, 950, 600, 1500, 1984.5, 2200}};
    return report;
}

// The offline-first repository's report pass-through, scripted: each call is recorded and, while
// `hold` is set, waits for its gate.
class FakeReports : public OfflineFirstTicketsRepository {
public:
    QList<ReportCall> calls;
    // By default the answer echoes the dates asked for and falls back to a fixed week when there
    // are none, so the date fields tell which read was applied. Tests replace the function to
    // script other reports.
    std::function<TableReport(const ReportCall &)> answer = [](const ReportCall &call) {
        return fullReport(call.start.value_or(u"2026-07-25"_s), call.end.value_or(u"2026-07-31"_s));
    };
    std::optional<ApiException> failWith;
    bool unreadable = false;
    bool hold = false;
    // One gate is added for each call, even when nothing is held, so gates.at(i) belongs to
    // calls.at(i). The pointer is shared with the waiting coroutine, which keeps the gate alive
    // there too.
    QList<std::shared_ptr<Gate>> gates;

    QCoro::Task<TableReport> report(QString filter, std::optional<QString> startDate,
                                    std::optional<QString> endDate) override
    {
        const ReportCall call{filter, startDate, endDate};
        calls.append(call);
        // Failure, unreadable flag and reply are copied before the coroutine can suspend. A test
        // may therefore change the script while this read waits, and the change touches later
        // reads alone; the tests with two overlapping reads depend on it.
        const std::optional<ApiException> failure = failWith;
        const bool broken = unreadable;
        const TableReport reply = answer(call);
        auto gate = std::make_shared<Gate>();
        if (hold)
            gate->close();
        gates.append(gate);
        // With `hold` off the gate was left as built and lets the read through. With it on, the
        // read stops here until the test opens this very gate, and then throws or answers as fixed
        // above.
        co_await gate->pass();
        if (failure)
            throw *failure;
        if (broken)
            throw JsonFormatError("expected an object at range");
        co_return reply;
    }
};

// Reduces the calls to their filters, for tests in which the dates do not matter.
QStringList filters(const QList<ReportCall> &calls)
{
    QStringList list;
    for (const ReportCall &call : calls)
        list << call.filter;
    return list;
}

// The value lines of a card, as "label = value".
QStringList linesOf(QWidget *card)
{
    QStringList lines;
    if (!card)
        return {u"<no card>"_s};
    // Labels and values come from properties set on the line widgets, so the compare does not
    // depend on how a line arranges or shortens its text. A missing card gives "<no card>", which
    // cannot be mistaken for a card without lines.
    for (QWidget *line : card->findChildren<QWidget *>(u"reportLine"_s))
        lines << line->property("lineLabel").toString() + u" = "_s + line->property("lineValue").toString();
    return lines;
}

// Unlike linesOf(), a missing card gives an empty list here. Compare with the expected text, as
// the tests do, so that a missing card still fails.
QStringList emptyTextsOf(QWidget *card)
{
    QStringList texts;
    if (card) {
        for (QLabel *label : card->findChildren<QLabel *>(u"reportEmpty"_s))
            texts << label->text();
    }
    return texts;
}

// A shown page over scripted reports. The constructor does not wait for the first read, so tests
// poll showsReport() before they look at the content.
struct Shown {
    explicit Shown(bool dark = false) : page(PanelPalette(dark), reports)
    {
        page.resize(1300, 900);
        page.show();
    }
    QWidget *card(const QString &title) const { return page.findChild<QWidget *>(u"reportCard-"_s + title); }
    QPushButton *chip(const QString &label) const { return page.findChild<QPushButton *>(u"reportPeriod-"_s + label); }
    QLineEdit *start() const { return page.findChild<QLineEdit *>(u"reportStartDate"_s); }
    QLineEdit *end() const { return page.findChild<QLineEdit *>(u"reportEndDate"_s); }
    QWidget *column() const { return page.findChild<QWidget *>(u"reportColumn"_s); }
    bool showsReport() const { return page.findChild<QScrollArea *>(u"reportScrollArea"_s)->isVisible(); }
    // Goes through all periods and returns the labels of the checked chips, so a test sees both a
    // chip wrongly left checked and none checked at all, as with a custom range.
    QStringList checkedChips() const
    {
        QStringList checked;
        for (const TableReportsPage::Period &period : TableReportsPage::periods()) {
            if (chip(period.label)->isChecked())
                checked << period.label;
        }
        return checked;
    }
    // Gives null when no picker is open, which makes it serve as the test for "closed" as well.
    QCalendarWidget *calendar() const { return page.findChild<QCalendarWidget *>(u"reportDatePickerCalendar"_s); }
    // Opens the field's picker by a click, then picks `date` (none: closes it unpicked).
    void pick(QLineEdit *field, std::optional<QDate> date)
    {
        // Emitting the calendar's signal stands in for a click on a day, without having to find
        // its cell. The QVERIFY macros return from this helper alone, so the calling test runs on
        // after a failure here.
        QTest::mouseClick(field, Qt::LeftButton);
        QCalendarWidget *picker = calendar();
        QVERIFY(picker);
        if (date)
            emit picker->clicked(*date);
        else
            picker->window()->close();
        QTRY_VERIFY(!calendar());
    }
    // Sizes the page so that its report column is `width` wide.
    void setColumnWidth(int width)
    {
        // What surrounds the column takes part of the page's width, so the page is corrected by
        // the difference: were the column 1260 wide in a page of 1300, asking for 1100 would set
        // the page to 1140. The layout may shift again, for example through a scroll bar, hence up
        // to four tries.
        for (int attempt = 0; attempt < 4 && column()->width() != width; ++attempt) {
            page.resize(page.width() + width - column()->width(), page.height());
            QTest::qWait(1);
        }
        QCOMPARE(column()->width(), width);
    }
    // The report is captured by value, so the script stays valid after the caller's copy is gone.
    // This performs a real read and adds one entry to `calls`, which tests that count reads have
    // to include. The short wait lets the new cards be laid out.
    void replace(TableReport report)
    {
        reports.answer = [report](const ReportCall &) { return report; };
        VELNORA_AWAIT(page.refresh());
        QTest::qWait(1);
    }

    // The page is built with a reference to the reports, so they have to be declared first; that
    // order also destroys the page before them.
    FakeReports reports;
    TableReportsPage page;
};

// A click on a heading of the table, scrolled into view first.
void clickHeading(TableReportsPage &page, DataTable &table, int column)
{
    // The margin of 200 above and below the table helps to bring its heading into view, not just
    // an edge of the table.
    page.findChild<QScrollArea *>(u"reportScrollArea"_s)->ensureWidgetVisible(&table, 0, 200);
    // The header is asked for by column, as the table may use more than one. The click goes to the
    // header's viewport, at the middle of the section, away from the edges where a drag would
    // resize it.
    QHeaderView *header = table.headerOf(column);
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Puts widgets with different parents into one coordinate system, so that their distances can be
// compared.
QList<QRect> geometriesOf(const QList<QWidget *> &widgets, QWidget *relativeTo)
{
    QList<QRect> rects;
    for (QWidget *widget : widgets)
        rects << QRect(widget->mapTo(relativeTo, QPoint(0, 0)), widget->size());
    return rects;
}

// The days the shown picker marks: the cells of its grid filled with `mark`, each read as a date
// of the month page shown (the days of the months around it included).
QList<QDate> markedDays(QCalendarWidget &calendar, const QImage &shown, const QColor &mark)
{
    // The name is the one Qt gives the grid inside QCalendarWidget. If it is not found the list is
    // empty, and the compare with one expected day fails.
    auto *view = calendar.findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    if (!view)
        return {};
    QAbstractItemModel *model = view->model();
    const QDate first(calendar.yearShown(), calendar.monthShown(), 1);
    const qreal ratio = shown.devicePixelRatio();
    QList<QDate> marked;
    for (int row = 1; row < model->rowCount(); ++row) { // row 0: the weekdays
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int number = index.data().toInt();
            QDate month = first;
            // The cells hold bare day numbers, so the month follows from the place. A 30 in the
            // first row of dates belongs to the month before; a 3 in row 5 or 6 belongs to the
            // next one, because days of the shown month are at 22 or later by then.
            if (row == 1 && number > 7)
                month = first.addMonths(-1);
            else if (row >= 5 && number < 15)
                month = first.addMonths(1);
            const QRect cell = view->visualRect(index);
            // Cell positions are in logical pixels while the image is in device pixels, hence the
            // ratio. `shown` must be a picture of the calendar's own window, since the cell is
            // mapped to that.
            const QRect area(view->viewport()->mapTo(calendar.window(), cell.topLeft()) * ratio, cell.size() * ratio);
            // A day counts as marked when more than half its cell has the marking colour. The
            // number drawn on it does not matter then, nor does a thin frame in that colour around
            // another day.
            if (pixelsNear(shown, area, mark, 16) * 2 > area.width() * area.height())
                marked << QDate(month.year(), month.month(), number);
        }
    }
    return marked;
}

// Sets the application's default locale for one test case.
struct DefaultLocale {
    // `before` is initialised before this body runs, and a default-built QLocale is the current
    // default, so the old locale is saved first and then replaced. The destructor puts it back
    // even when a failed check leaves the test early.
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(before); }
    QLocale before;
};

} // namespace

class TestTableReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // --- controller ----------------------------------------------------------------------

    void failuresKeepTheReport_data()
    {
        QTest::addColumn<bool>("api");
        QTest::addColumn<QString>("message");
        QTest::newRow("server message") << true << u"Rapor dönemi geçersiz."_s;
        QTest::newRow("unreadable answer") << false << TableReportsController::loadFailedText;
    }
    void failuresKeepTheReport()
    {
        QFETCH(bool, api);
        QFETCH(QString, message);
        FakeReports reports;
        TableReportsController controller(reports);
        int notified = 0;
        connect(&controller, &ChangeNotifier::changed, this, [&] { ++notified; });
        VELNORA_AWAIT(controller.load());
        // Without arguments the controller reads the last seven days and sends no dates. The two
        // notifications are one for the start and one for the end of the read.
        QCOMPARE(reports.calls, (QList<ReportCall>{{u"last_7"_s, std::nullopt, std::nullopt}}));
        QCOMPARE(notified, 2);
        const TableReport first = *controller.report();

        if (api)
            reports.failWith = ApiException(message, 422);
        else
            reports.unreadable = true;
        // The start lies after the end here, and the call must still go out unchanged: the
        // controller does not check or swap the dates.
        VELNORA_AWAIT(controller.load(u"custom"_s, u"2026-08-01"_s, u"2026-07-01"_s));
        QCOMPARE(reports.calls.last(), (ReportCall{u"custom"_s, u"2026-08-01"_s, u"2026-07-01"_s}));
        QCOMPARE(controller.error(), std::optional<QString>(message));
        // The report from the first read is still there beside the error, so a page can go on
        // showing it. The optional is compared as a whole, which covers the case of it being
        // cleared.
        QCOMPARE(controller.report(), std::optional<TableReport>(first));
        QVERIFY(!controller.isLoading());

        // The next read clears the error as it starts.
        reports.failWith.reset();
        reports.unreadable = false;
        // The read is held so that its beginning can be seen: loading is set and the old error is
        // gone before any answer has come.
        reports.hold = true;
        auto next = controller.load(u"today"_s);
        QVERIFY(controller.isLoading());
        QVERIFY(!controller.error());
        reports.gates.last()->open();
        VELNORA_AWAIT(std::move(next));
        QCOMPARE(controller.report()->range.startDate, u"2026-07-25"_s);
    }

    void onlyTheReadAskedForLastApplies_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older answer late") << false;
        QTest::newRow("older error late") << true;
    }
    void onlyTheReadAskedForLastApplies()
    {
        QFETCH(bool, olderFails);
        FakeReports reports;
        reports.hold = true;
        TableReportsController controller(reports);
        // The script is fixed for a read when it is made. Setting the failure before the first
        // read and resetting it before the second makes just the older one fail.
        if (olderFails)
            reports.failWith = ApiException(u"Sunucuya ulaşılamıyor."_s, std::nullopt, true);
        auto older = controller.load(u"last_30"_s);
        reports.failWith.reset();
        auto newer = controller.load(u"custom"_s, u"2026-07-01"_s, u"2026-07-10"_s);

        // The newer read answers first: its report, and loading ends with that first completion.
        reports.gates.at(1)->open();
        VELNORA_AWAIT(std::move(newer));
        QCOMPARE(controller.report()->range, (ReportRange{u"2026-07-01"_s, u"2026-07-10"_s}));
        QVERIFY(!controller.isLoading());

        // The older one arrives later and is dropped.
        int notified = 0;
        connect(&controller, &ChangeNotifier::changed, this, [&] { ++notified; });
        reports.gates.at(0)->open();
        VELNORA_AWAIT(std::move(older));
        QCOMPARE(controller.report()->range, (ReportRange{u"2026-07-01"_s, u"2026-07-10"_s}));
        QVERIFY(!controller.error());
        QVERIFY(!controller.isLoading());
        // The late answer changes neither report, error nor loading state, yet the controller
        // notifies once for it. Listeners therefore have to cope with a notification that brings
        // nothing new.
        QCOMPARE(notified, 1);
    }

    // The opposite order to the test above: the older read answers first and its report is
    // dropped, because a newer one has been asked for. Loading already ends with it, although the
    // newer read is still waiting, and the newer one's error must still be taken over afterwards.
    void aNewerFailureStillApplies()
    {
        FakeReports reports;
        reports.hold = true;
        TableReportsController controller(reports);
        auto older = controller.load(u"today"_s);
        reports.failWith = ApiException(u"Rapor alınamadı."_s, 500);
        auto newer = controller.load(u"yesterday"_s);
        reports.gates.at(0)->open();
        VELNORA_AWAIT(std::move(older));
        QVERIFY(!controller.report()); // answered for a read no longer wanted
        QVERIFY(!controller.isLoading());
        reports.gates.at(1)->open();
        VELNORA_AWAIT(std::move(newer));
        QCOMPARE(controller.error(), std::optional<QString>(u"Rapor alınamadı."_s));
    }

    // The controller is disposed while its read waits. The object itself stays alive until the
    // read has ended, so what is checked is that the resumed read neither notifies nor stores its
    // report.
    void aDisposedControllerStaysQuiet()
    {
        FakeReports reports;
        reports.hold = true;
        auto controller = std::make_unique<TableReportsController>(reports);
        auto read = controller->load();
        int notified = 0;
        connect(controller.get(), &ChangeNotifier::changed, this, [&] { ++notified; });
        controller->dispose();
        reports.gates.first()->open();
        VELNORA_AWAIT(std::move(read));
        QCOMPARE(notified, 0);
        QVERIFY(!controller->report());
    }

    // --- page ------------------------------------------------------------------------------

    void startsWithTheSpinnerThenShowsLast7()
    {
        FakeReports reports;
        reports.hold = true;
        TableReportsPage page(PanelPalette(false), reports);
        page.resize(1300, 900);
        page.show();
        QCOMPARE(page.objectName(), u"tableReportsPage"_s);
        QVERIFY(page.findChild<QWidget *>(u"tableReportsSpinner"_s)->isVisible());
        reports.gates.first()->open();
        QTRY_VERIFY(page.findChild<QScrollArea *>(u"reportScrollArea"_s)->isVisible());
        QCOMPARE(filters(reports.calls), QStringList{u"last_7"_s});
        QCOMPARE(page.findChild<QLineEdit *>(u"reportStartDate"_s)->text(), u"2026-07-25"_s);
        QCOMPARE(page.findChild<QLineEdit *>(u"reportEndDate"_s)->text(), u"2026-07-31"_s);
        QVERIFY(page.findChild<QPushButton *>(u"reportPeriod-Son 7 Gün"_s)->isChecked());
        QVERIFY(!page.findChild<QWidget *>(u"reportLoadingSpinner"_s)->isVisible());
    }

    // With no report to keep, the error takes the place of the content and offers a retry. The
    // retry repeats the same period, so "last_7" appears twice.
    void aFailedFirstReadOffersRetry()
    {
        FakeReports reports;
        reports.failWith = ApiException(u"Sunucuya ulaşılamıyor."_s, std::nullopt, true);
        TableReportsPage page(PanelPalette(false), reports);
        page.resize(1000, 700);
        page.show();
        auto *error = page.findChild<QWidget *>(u"tableReportsError"_s);
        QTRY_VERIFY(error->isVisible());
        QVERIFY(error->findChildren<QLabel *>().first()->text().contains(u"Sunucuya ulaşılamıyor."_s));
        reports.failWith.reset();
        auto *retry = error->findChild<QPushButton *>();
        QCOMPARE(retry->text().trimmed(), u"Tekrar Dene"_s);
        retry->click();
        QTRY_VERIFY(page.findChild<QScrollArea *>(u"reportScrollArea"_s)->isVisible());
        QCOMPARE(filters(reports.calls), (QStringList{u"last_7"_s, u"last_7"_s}));
    }

    void chipsReadTheirPeriods()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        // The list starts with the read the page makes on opening; after that each click adds one.
        // The calls are recorded as they are made, so the loop need not wait for answers between
        // clicks.
        QStringList expected{u"last_7"_s};
        for (const TableReportsPage::Period &period : TableReportsPage::periods()) {
            s.chip(period.label)->click();
            expected << period.value;
            QCOMPARE(s.checkedChips(), QStringList{period.label});
            QCOMPARE(s.page.filter(), period.value);
        }
        // The selected chip reads its period again.
        s.chip(u"Bu Yıl"_s)->click();
        expected << u"this_year"_s;
        QCOMPARE(filters(s.reports.calls), expected);
        // Periods go out by name without dates. Working out the days is left to the repository's
        // side, which reports them back in the range.
        QCOMPARE(s.checkedChips(), QStringList{u"Bu Yıl"_s});
        for (const ReportCall &call : s.reports.calls)
            QVERIFY(!call.start && !call.end);
    }

    void aCustomRangeIsSentAsPicked()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        // Dates are counted from today because the picker does not go past the current day; fixed
        // dates would fall outside its span on some machines.
        const QDate today = QDate::currentDate();
        s.replace(fullReport(TableReportsPage::isoDate(today.addDays(-20)), TableReportsPage::isoDate(today.addDays(-10))));
        QCOMPARE(s.start()->text(), TableReportsPage::isoDate(today.addDays(-20)));

        // The picker opens on the field's date; a start after the end goes as picked.
        QTest::mouseClick(s.start(), Qt::LeftButton);
        QVERIFY(s.calendar());
        QCOMPARE(s.calendar()->selectedDate(), today.addDays(-20));
        QCOMPARE(s.calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(s.calendar()->maximumDate(), today);
        // Both dates are dereferenced without a check, so this script suits custom reads alone; a
        // period read would have none.
        s.reports.answer = [](const ReportCall &call) { return fullReport(*call.start, *call.end); };
        emit s.calendar()->clicked(today.addDays(-3));
        QTRY_VERIFY(!s.calendar());
        const QString start = TableReportsPage::isoDate(today.addDays(-3));
        const QString end = TableReportsPage::isoDate(today.addDays(-10));
        // The start picked is three days ago and the end still ten days ago. The range is sent in
        // that order, and no chip stays checked, since none stands for it.
        QCOMPARE(s.reports.calls.last(), (ReportCall{u"custom"_s, start, end}));
        QCOMPARE(s.page.filter(), u"custom"_s);
        QCOMPARE(s.checkedChips(), QStringList());
        QCOMPARE(s.start()->text(), start);

        // Pull to refresh reads the custom range again.
        s.reports.hold = true;
        QWidget *viewport = s.page.findChild<QScrollArea *>(u"reportScrollArea"_s)->viewport();
        auto *indicator = s.page.findChild<QWidget *>(u"reportRefreshIndicator"_s);
        const QPoint from(viewport->width() / 2, 40);
        // The pull goes 100 pixels down in four steps. It is enough to start a read, while the 30
        // pixels further down are not, so the limit lies somewhere between the two.
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport, from + QPoint(0, 25 * step));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 100));
        // The four reads are the opening one, the one made by replace(), the picked range and this
        // pull. The last is held, so the indicator can be seen until its gate opens.
        QCOMPARE(s.reports.calls.size(), 4);
        QCOMPARE(s.reports.calls.last(), (ReportCall{u"custom"_s, start, end}));
        QVERIFY(indicator->isVisible());
        s.reports.gates.last()->open();
        QTRY_VERIFY(!indicator->isVisible());

        // A short drag reads nothing.
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, 30));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 30));
        QCOMPARE(s.reports.calls.size(), 4);
        QVERIFY(!indicator->isVisible());
    }

    void aFieldThatIsNoDateLoadsNothing()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        const QDate today = QDate::currentDate();
        // The start is a date written day first, which the page does not read as a date, while the
        // end is fine. The field shows the text as the server sent it.
        s.replace(fullReport(u"25.07.2026"_s, TableReportsPage::isoDate(today.addDays(-2))));
        const int reads = int(s.reports.calls.size());

        // The end picker opens on its date; picking it leaves the start unreadable: no read.
        QTest::mouseClick(s.end(), Qt::LeftButton);
        QCOMPARE(s.calendar()->selectedDate(), today.addDays(-2));
        emit s.calendar()->clicked(today.addDays(-1));
        QTRY_VERIFY(!s.calendar());
        QCOMPARE(s.end()->text(), TableReportsPage::isoDate(today.addDays(-1)));
        // Picking an end changes the field, but a range needs two readable dates. Until then
        // neither a read is made nor the filter switched to custom.
        QCOMPARE(s.reports.calls.size(), reads);
        QCOMPARE(s.page.filter(), u"last_7"_s);

        // The start picker opens on today; cancelling it changes nothing; picking a start loads the range.
        QTest::mouseClick(s.start(), Qt::LeftButton);
        // With nothing readable in the field the picker falls back to today. It is then left in
        // two ways, by Escape and by closing its window, and both must keep the field's text.
        QCOMPARE(s.calendar()->selectedDate(), today);
        QTest::keyClick(s.calendar()->window(), Qt::Key_Escape);
        QTRY_VERIFY(!s.calendar());
        s.pick(s.start(), std::nullopt);
        QCOMPARE(s.start()->text(), u"25.07.2026"_s);
        QCOMPARE(s.reports.calls.size(), reads);
        s.pick(s.start(), today.addDays(-5));
        // Now both fields are readable, so the read goes out with the start just picked and the
        // end chosen earlier, which had been waiting in its field.
        QCOMPARE(s.reports.calls.last(), (ReportCall{u"custom"_s, TableReportsPage::isoDate(today.addDays(-5)),
                                                     TableReportsPage::isoDate(today.addDays(-1))}));
    }

    // Today is passed in as 15 December 2026, so these rows do not depend on the clock. Dates
    // outside the span from 1 January 2020 to today are moved to its nearer end, and text that
    // cannot be read gives today. A time with a zone keeps its written day: 23:30 UTC on the 5th
    // stays the 5th.
    void thePickerOpensWithinItsSpan_data()
    {
        const QDate today(2026, 12, 15);
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("opens");
        QTest::newRow("date") << u"2026-07-05"_s << QDate(2026, 7, 5);
        QTest::newRow("date-time") << u"2026-07-05T23:30:00"_s << QDate(2026, 7, 5);
        QTest::newRow("date-time with zone") << u"2026-07-05T23:30:00Z"_s << QDate(2026, 7, 5);
        QTest::newRow("day first") << u"05.07.2026"_s << today;
        QTest::newRow("empty") << QString() << today;
        QTest::newRow("after today") << u"2031-01-01"_s << today;
        QTest::newRow("before 2020") << u"2019-05-05"_s << QDate(2020, 1, 1);
    }
    void thePickerOpensWithinItsSpan()
    {
        QFETCH(QString, text);
        QFETCH(QDate, opens);
        QCOMPARE(TableReportsPage::pickerStartDate(text, QDate(2026, 12, 15)), opens);
        QCOMPARE(TableReportsPage::isoDate(QDate(2026, 7, 5)), u"2026-07-05"_s);
        // A year below 1000 is padded to four digits, which keeps all dates the same length.
        QCOMPARE(TableReportsPage::isoDate(QDate(987, 1, 2)), u"0987-01-02"_s);
    }

    // The picker opens with the field's own date marked, whatever week the default locale starts
    // with, and stands inside the window, also under a field at the window's right edge.
    void thePickerMarksTheFieldsDateInsideTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("marked");
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("atRightEdge"); // the date row scrolled to its end
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("dark");
        const QLocale panel(QLocale::English, QLocale::UnitedStates); // the panel's own default
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        const QLocale saturdayFirst(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("the 11th") << u"2026-12-11"_s << QDate(2026, 12, 11) << true << 1300 << false << panel << false;
        QTest::newRow("the 17th, end") << u"2026-11-17"_s << QDate(2026, 11, 17) << false << 1300 << false << panel
                                       << false;
        QTest::newRow("first of a month") << u"2026-11-01"_s << QDate(2026, 11, 1) << true << 1300 << false << panel
                                          << false;
        QTest::newRow("last of a month, end") << u"2026-09-30"_s << QDate(2026, 9, 30) << false << 1300 << false
                                              << panel << true;
        QTest::newRow("31 December") << u"2025-12-31"_s << QDate(2025, 12, 31) << true << 1300 << false << panel
                                     << false;
        QTest::newRow("first pickable day") << u"2020-01-01"_s << QDate(2020, 1, 1) << true << 1300 << false << panel
                                            << false;
        QTest::newRow("summer time begins, date-time") << u"2026-03-29T02:30:00+03:00"_s << QDate(2026, 3, 29) << false
                                                       << 1300 << false << panel << false;
        QTest::newRow("summer time ends") << u"2026-10-25"_s << QDate(2026, 10, 25) << false << 760 << true
                                          << panel << false;
        QTest::newRow("the 11th, end at the right edge") << u"2026-12-11"_s << QDate(2026, 12, 11) << false << 760
                                                         << true << panel << false;
        QTest::newRow("the 11th, end at the right edge, dark") << u"2026-12-11"_s << QDate(2026, 12, 11) << false
                                                               << 760 << true << panel << true;
        QTest::newRow("Turkish default") << u"2026-12-11"_s << QDate(2026, 12, 11) << false << 1300 << false
                                         << turkish << false;
        QTest::newRow("week from Saturday") << u"2026-12-11"_s << QDate(2026, 12, 11) << true << 1300 << false
                                            << saturdayFirst << false;
        QTest::newRow("C locale") << u"2026-12-17"_s << QDate(2026, 12, 17) << false << 760 << true << QLocale::c()
                                  << false;
    }
    void thePickerMarksTheFieldsDateInsideTheWindow()
    {
        QFETCH(QString, text);
        QFETCH(QDate, marked);
        QFETCH(bool, start);
        QFETCH(int, width);
        QFETCH(bool, atRightEdge);
        QFETCH(QLocale, locale);
        QFETCH(bool, dark);
        // A later date would be moved back to today by the picker, so its own day could not be
        // marked. The case is skipped before the locale is changed.
        if (marked > QDate::currentDate())
            QSKIP("the date lies after today on this machine");
        // Set before the page is built, so that the page and its picker come up under this locale,
        // and restored after both are gone.
        const DefaultLocale defaultLocale(locale);
        Shown s(dark);
        s.page.resize(width, 900);
        QTRY_VERIFY(s.showsReport());
        // The text under test goes into one field and a valid date into the other. It arrives
        // through a report, the way the page normally fills its fields, and may include a time.
        s.replace(fullReport(start ? text : u"2020-01-01"_s, start ? TableReportsPage::isoDate(QDate::currentDate()) : text));
        QLineEdit *field = start ? s.start() : s.end();
        QCOMPARE(field->text(), text);
        auto *row = s.page.findChild<QScrollArea *>(u"reportFilterRow"_s);
        QVERIFY(row);
        // The box around the field is what the picker lines up with, so its edges are measured,
        // not those of the text field inside.
        QWidget *box = field->parentWidget();
        QVERIFY(!grabAsShown(s.page).isNull()); // laid out as shown, its scroll bars included
        if (atRightEdge) {
            // Scrolled to its end once the row has settled; only the spinner's room (shown while
            // a read runs) after the field then.
            QScrollBar *bar = row->horizontalScrollBar();
            // Scrolls to the end on each try, because the scroll range can still grow while the
            // row is laid out. The result is the distance from the box to the visible right edge;
            // it would be negative if part of the box were cut off.
            auto gap = [&] {
                bar->setValue(bar->maximum());
                const int boxRight = box->mapTo(&s.page, QPoint(box->width(), 0)).x();
                return row->viewport()->mapTo(&s.page, QPoint(row->viewport()->width(), 0)).x() - boxRight;
            };
            QTRY_VERIFY2(gap() >= 0 && gap() <= 40, qPrintable(QString::number(gap())));
        }

        QTest::mouseClick(field, Qt::LeftButton);
        QCalendarWidget *calendar = s.calendar();
        QVERIFY(calendar);
        QWidget *picker = calendar->window();
        const QImage shown = grabAsShown(*picker);
        QVERIFY(!shown.isNull());
        // The row's name becomes part of a file name, so spaces turn into underscores and commas
        // are dropped: "the 17th, end" gives "the_17th_end".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',');
        saveImage(shown, u"report_date_picker_marks_"_s + tag);
        // The list must hold exactly this one day. A second marked day, such as today, or a mark
        // shifted by the locale's first weekday would fail here.
        QCOMPARE(markedDays(*calendar, shown, PanelPalette(dark).accent()), QList<QDate>{marked});

        const QRect popup(picker->mapToGlobal(QPoint(0, 0)), picker->size());
        const QRect window(s.page.mapToGlobal(QPoint(0, 0)), s.page.size());
        const QRect screen = s.page.screen()->availableGeometry();
        // The picker has to lie inside the part of the window that is also on the screen, since a
        // window may reach past the screen's edge.
        QVERIFY2((window & screen).contains(popup),
                 qPrintable(u"the picker %1,%2 %3×%4, the window %5,%6 %7×%8 on a screen of %9×%10"_s.arg(popup.x())
                                .arg(popup.y()).arg(popup.width()).arg(popup.height()).arg(window.x()).arg(window.y())
                                .arg(window.width()).arg(window.height()).arg(screen.width()).arg(screen.height())));
        // Still under its field, and reaching it from the side when it could not start at its left edge.
        const QRect anchor(box->mapToGlobal(QPoint(0, 0)), box->size());
        QVERIFY(popup.top() >= anchor.bottom());
        // The picker may move left of the field when there is too little room, but it must still
        // span the field. With a field from 600 to 740 and an edge at 759, a picker from 440 to
        // 759 passes; one that ends at 700 does not.
        QVERIFY(popup.left() <= anchor.left() && popup.right() >= std::min(anchor.right(), (window & screen).right()));
        if (atRightEdge) {
            // For the eye: the page with the picker where it opens.
            QImage page = grabAsShown(s.page);
            QPainter painter(&page);
            // Both rectangles are in global coordinates, so their difference is the picker's place
            // inside the picture of the page.
            painter.drawImage(popup.topLeft() - window.topLeft(), shown);
            painter.end();
            saveImage(page, u"report_date_picker_over_page_"_s + tag);
        }
        picker->close();
        QTRY_VERIFY(!s.calendar());
    }

    // The picker's names are Turkish, its weekday row reads in both themes, and the days after
    // today, which cannot be picked, are drawn fainter than the days that can.
    void thePickerSpeaksTurkishAndGreysTheFuture_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void thePickerSpeaksTurkishAndGreysTheFuture()
    {
        QFETCH(bool, dark);
        Shown s(dark);
        QTRY_VERIFY(s.showsReport());
        QTest::mouseClick(s.start(), Qt::LeftButton);
        QCalendarWidget *calendar = s.calendar();
        QVERIFY(calendar);
        const QDate today = QDate::currentDate();
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        auto *month = calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
        QVERIFY(month);
        // The names are compared with those of a Turkish QLocale instead of fixed strings, so the
        // check follows Qt's own locale data.
        QCOMPARE(month->text(), turkish.standaloneMonthName(calendar->monthShown()));
        calendar->setCurrentPage(today.year(), today.month()); // the month with the last pickable day
        QCOMPARE(month->text(), turkish.standaloneMonthName(today.month()));
        auto *view = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        QStringList weekdays;
        for (int column = 0; column < model->columnCount(); ++column)
            weekdays << model->index(0, column).data().toString();
        // Row 0 of the calendar's model holds the weekday names. The week has to run from Monday
        // to Sunday.
        QCOMPARE(weekdays.first(), turkish.dayName(Qt::Monday, QLocale::ShortFormat));
        QCOMPARE(weekdays.last(), turkish.dayName(Qt::Sunday, QLocale::ShortFormat));

        QWidget *picker = calendar->window();
        const QImage shown = grabAsShown(*picker);
        QVERIFY(!shown.isNull());
        saveImage(shown, dark ? u"report_date_picker_dark"_s : u"report_date_picker_light"_s);
        // Gives a cell's place in the picker's picture, one pixel smaller on each side so that a
        // border or a neighbouring cell does not count as its colour.
        auto cellArea = [&](int row, int column) {
            const QRect cell = view->visualRect(model->index(row, column));
            return QRect(view->viewport()->mapTo(picker, cell.topLeft()), cell.size()).adjusted(1, 1, -1, -1);
        };
        // First finds the background colour of the area, then the colour that stands out from it,
        // and returns the contrast between them. Measuring what was drawn covers palette, text
        // format and theme together.
        auto contrastIn = [&](const QRect &area) {
            const QColor ground = groundColour(shown, area);
            return contrastRatio(inkColour(shown, ground, area), ground);
        };
        for (int column = 0; column < model->columnCount(); ++column) {
            const qreal contrast = contrastIn(cellArea(0, column));
            QVERIFY2(contrast >= 3, qPrintable(u"%1: %2:1"_s.arg(weekdays.at(column)).arg(contrast, 0, 'f', 2)));
        }

        // The day cells run on day by day from the first row of dates.
        QHash<QDate, QRect> cells;
        QDate day;
        for (int row = 1; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const int number = model->index(row, column).data().toInt();
                if (!day.isValid()) {
                    // The first cell sets the start: a number above 7 can only be from the month
                    // before, and otherwise it is a day of this month. Each later cell is one day
                    // on, and its number is checked, so a wrong start shows up at the next change
                    // of month.
                    const QDate first(today.year(), today.month(), 1);
                    const QDate before = first.addMonths(-1);
                    day = number > 7 ? QDate(before.year(), before.month(), number) : first.addDays(number - 1);
                } else {
                    day = day.addDays(1);
                }
                QCOMPARE(day.day(), number);
                cells.insert(day, cellArea(row, column));
            }
        }
        QDate pickable; // a weekday before today in this month (weekends are drawn red)
        // Goes back from yesterday and stops at the first day from Monday to Friday. On the first
        // of a month there is none, so the search ends with an invalid date and the comparison
        // below is left out.
        for (QDate before = today.addDays(-1); before.month() == today.month(); before = before.addDays(-1)) {
            if (before.dayOfWeek() < Qt::Saturday) {
                pickable = before;
                break;
            }
        }
        const QDate future = today.addDays(1);
        // Tomorrow is in the grid even on the last of a month: of its 42 cells at most 7 come
        // before the month and 31 belong to it, which leaves some for the next.
        QVERIFY(cells.contains(future));
        if (pickable.isValid()) {
            const qreal pickableContrast = contrastIn(cells.value(pickable));
            const qreal futureContrast = contrastIn(cells.value(future));
            // Compares the two contrasts by ratio and not with fixed values, as the colours differ
            // between the themes. At 8:1 for a day that can be picked, a future day would have to
            // stay below 5:1.
            QVERIFY2(pickableContrast > 1.6 * futureContrast,
                     qPrintable(u"%1 %2:1, %3 %4:1"_s.arg(pickable.toString(Qt::ISODate))
                                    .arg(pickableContrast, 0, 'f', 2)
                                    .arg(future.toString(Qt::ISODate))
                                    .arg(futureContrast, 0, 'f', 2)));
        }
        picker->close();
        QTRY_VERIFY(!s.calendar());
    }

    void aFailedLaterReadKeepsTheReport()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        const QStringList kpis = linesOf(s.card(u"KPI Özeti"_s));
        // The script would answer with other dates, and the failure comes before that answer is
        // given. Should the page take over anything from the failed read, the date fields would
        // show 1 August.
        s.reports.answer = [](const ReportCall &) { return fullReport(u"2026-08-01"_s, u"2026-08-01"_s); };
        s.reports.failWith = ApiException(u"Sunucuya ulaşılamıyor."_s, std::nullopt, true);
        s.chip(u"Bugün"_s)->click();
        QTRY_VERIFY(!s.page.controller().isLoading());
        QVERIFY(s.showsReport());
        // The chip follows what was asked for, whereas the dates and lines still belong to the
        // last report that arrived.
        QCOMPARE(s.checkedChips(), QStringList{u"Bugün"_s});
        QCOMPARE(s.start()->text(), u"2026-07-25"_s);
        QCOMPARE(s.end()->text(), u"2026-07-31"_s);
        QCOMPARE(linesOf(s.card(u"KPI Özeti"_s)), kpis);
        // The report stays; its failure is said in the filter card, not in place of the report.
        auto *said = s.page.findChild<QLabel *>(u"reportReadError"_s);
        QVERIFY(said->isVisible());
        QCOMPARE(said->text(), u"Sunucuya ulaşılamıyor."_s);
        QVERIFY(!s.page.findChild<QWidget *>(u"tableReportsError"_s)->isVisible());
        s.reports.failWith.reset();
        s.chip(u"Bugün"_s)->click();
        QTRY_VERIFY(!said->isVisible());
        QCOMPARE(s.start()->text(), u"2026-08-01"_s);
    }

    void cardsShowTheirLines()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        // Money is written the Turkish way, but the average of 2.46 products appears as "2.5",
        // with one decimal and a point. The same holds for the percentages of the payments.
        QCOMPARE(linesOf(s.card(u"KPI Özeti"_s)),
                 (QStringList{u"Toplam ciro = 9.234,50 TL"_s, u"Adisyon sayısı = 42"_s, u"Ort. adisyon = 219,87 TL"_s,
                              u"Ort. ürün = 2.5"_s, u"Yoğun gün = Cuma"_s, u"Yoğun saat = 21:00-22:00"_s}));
        QCOMPARE(linesOf(s.card(u"İşletme Sağlığı"_s)),
                 (QStringList{u"En çok satan = Adana Kebap"_s, u"Ortalama adisyon = 219,87 TL"_s, u"Misafir = 96"_s,
                              u"Satılan ürün = 103"_s, u"Yoğun saat = 21:00-22:00"_s, u"Ciro değişimi = %12"_s}));
        QCOMPARE(linesOf(s.card(u"Saatlik Yoğunluk"_s)).first(), u"12:00-13:00 = 8 adisyon · 1.820,00 TL"_s);
        QCOMPARE(linesOf(s.card(u"Ödeme Dağılımı"_s)).first(), u"Nakit = 5.000,00 TL · %54.1"_s);
        // The second name contains "%1". If it were put into a text that is then filled in again
        // with arg(), the next value would land inside the name, so this line fails on such
        // chained replacement.
        QCOMPARE(linesOf(s.card(u"İade ve İptaller"_s)),
                 (QStringList{u"Toplam kayıt = 2"_s, u"İade / iptal tutarı = 310,00 TL"_s,
                              u"Trendyol Go (1) = 160,00 TL"_s, u"Getir %1 (1) = 150,00 TL"_s}));
        QCOMPARE(linesOf(s.card(u"En Az Satan 5 Ürün"_s)),
                 (QStringList{u"Sütlaç = 2 adet · 180,00 TL"_s, u"Soda = 3 adet · 75,00 TL"_s}));
        // Strong lines are bold in the accent colour.
        for (QLabel *value : s.card(u"KPI Özeti"_s)->findChildren<QLabel *>(u"reportLineValue"_s))
            QCOMPARE(value->font().bold(), value->text() == u"9.234,50 TL");
        QCOMPARE(s.page.findChildren<QWidget *>(u"reportQuickSummary"_s).size(), 4);
        QCOMPARE(linesOf(s.page.findChildren<QWidget *>(u"reportQuickSummary"_s).first()),
                 (QStringList{u"Nakit = 1.200,00 TL"_s, u"Kart = 800,00 TL"_s, u"Toplam = 2.000,00 TL"_s}));
        // The cards in order, 16 apart.
        QList<QWidget *> order;
        // Top to bottom as a user sees them. Of the cards that may stand side by side one per pair
        // is listed, because its partner can share the same top.
        for (const QString &key : {u"reportCard-Tarih Filtresi"_s, u"reportQuickSummaries"_s, u"reportCard-KPI Özeti"_s,
                                   u"reportCard-En Çok Satan 5 Ürün"_s, u"reportCard-Ödeme Dağılımı"_s,
                                   u"reportCard-İade ve İptaller"_s, u"reportCard-Ciro Grafiği"_s,
                                   u"reportProductsTable"_s})
            order << s.page.findChild<QWidget *>(key);
        const QList<QRect> rects = geometriesOf(order, s.column());
        for (int i = 1; i < rects.size(); ++i)
            QVERIFY2(rects.at(i).top() >= rects.at(i - 1).bottom() + 1, qPrintable(order.at(i)->objectName()));
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the extra 1. A card that ends at 99 with the next starting at 116 has a gap of 16.
        QCOMPARE(rects.at(1).top() - rects.at(0).bottom() - 1, 16);
    }

    // Sections react in three ways: most cards say that there is no data, the refunds card keeps
    // its two totals and has a sentence of its own, and the quick summaries and the chart are left
    // out altogether.
    void emptySectionsSayNoData()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        TableReport report = fullReport();
        report.quickSummaries.clear();
        report.topProducts.clear();
        report.lowProducts.clear();
        report.hourly.clear();
        report.payments.items.clear();
        report.refunds = {};
        report.productReport.clear();
        report.chart = {};
        s.replace(report);
        for (const QString &title : {u"En Çok Satan 5 Ürün"_s, u"En Az Satan 5 Ürün"_s, u"Saatlik Yoğunluk"_s,
                                     u"Ödeme Dağılımı"_s, u"Ciro Grafiği"_s})
            QCOMPARE(emptyTextsOf(s.card(title)), QStringList{u"Veri bulunamadı."_s});
        QCOMPARE(emptyTextsOf(s.card(u"İade ve İptaller"_s)), QStringList{u"Seçilen dönemde iade veya iptal yok."_s});
        QCOMPARE(linesOf(s.card(u"İade ve İptaller"_s)),
                 (QStringList{u"Toplam kayıt = 0"_s, u"İade / iptal tutarı = 0,00 TL"_s}));
        QVERIFY(!s.page.findChild<QWidget *>(u"reportQuickSummaries"_s));
        QVERIFY(!s.page.findChild<QWidget *>(u"reportRevenueChart"_s));
        auto *table = s.page.findChild<DataTable *>(u"reportProductsDataTable"_s);
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(table->header()->isVisible());
        // The product table keeps its heading with no rows, so its height must not shrink below
        // that of the heading.
        QVERIFY(table->height() >= table->header()->height());
        QVERIFY(!saveScreenshot(s.page, 1300, u"table_reports_empty_1300_light"_s).isEmpty());
    }

    void topFiveOfEightAndPaymentBars()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        TableReport report = fullReport();
        report.topProducts.clear();
        // The pieces sold fall from 9 to 2 while the revenue rises from 100 to 800. The first five
        // in the given order are expected, so sorting by revenue on the page would be noticed.
        for (int i = 1; i <= 8; ++i)
            report.topProducts.append(product(u"Ürün %1"_s.arg(i), 10 - i, 100.0 * i));
        report.payments.items = {{u"Nakit"_s, 1300, 130}, {u"İade"_s, -50, -5}, {u"Kart"_s, 450, 45.26}};
        s.replace(report);
        const QStringList top = linesOf(s.card(u"En Çok Satan 5 Ürün"_s));
        QCOMPARE(top.size(), 5);
        QCOMPARE(top.first(), u"Ürün 1 = 9 adet · 100,00 TL"_s);
        QCOMPARE(top.last(), u"Ürün 5 = 5 adet · 500,00 TL"_s);
        QCOMPARE(linesOf(s.card(u"Ödeme Dağılımı"_s)),
                 (QStringList{u"Nakit = 1.300,00 TL · %130.0"_s, u"İade = -50,00 TL · %-5.0"_s,
                              u"Kart = 450,00 TL · %45.3"_s}));
        // The bar is limited to its track while the text is not: 130 percent fills it completely,
        // -5 percent leaves it empty, and 45.26 percent gives 0.4526 although the text is rounded
        // to 45.3.
        QList<double> fractions;
        for (QWidget *bar : s.card(u"Ödeme Dağılımı"_s)->findChildren<QWidget *>(u"reportPaymentBar"_s)) {
            fractions << bar->property("fraction").toDouble();
            QCOMPARE(bar->height(), 5);
        }
        QCOMPARE(fractions.size(), 3);
        QCOMPARE(fractions.at(0), 1.0);
        QCOMPARE(fractions.at(1), 0.0);
        QCOMPARE(fractions.at(2), 0.4526);
    }

    // The largest value gets 140 pixels and no bar is lower than 4. With a largest of 200, 100
    // gives 70, while 1 would give 0.7 and is raised to 4. In the third row the 900 has no label
    // and no bar, but still sets the scale, so 450 gives 70.
    void chartBars_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("data");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("largest 200") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << QList<double>{200, 100, 1, 0}
                                     << QList<double>{140, 70, 4, 4};
        // The labels decide how many bars there are, and missing values count as zero. Here and in
        // the row with just a zero there is no largest value to divide by.
        QTest::newRow("no data") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QList<double>{}
                                 << QList<double>{4, 4, 4};
        QTest::newRow("data beyond the labels counts for the largest") << QStringList{u"a"_s, u"b"_s}
                                                          << QList<double>{-30, 450, 900} << QList<double>{4, 70};
        QTest::newRow("all zero") << QStringList{u"a"_s} << QList<double>{0} << QList<double>{4};
    }
    void chartBars()
    {
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, data);
        QFETCH(QList<double>, heights);
        Shown s;
        QTRY_VERIFY(s.showsReport());
        TableReport report = fullReport();
        report.chart = {labels, data};
        s.replace(report);
        auto *chart = s.page.findChild<QWidget *>(u"reportRevenueChart"_s);
        QVERIFY(chart);
        QCOMPARE(chart->height(), 190);
        QList<double> shown;
        for (const QVariant &height : chart->property("barHeights").toList())
            shown << height.toDouble();
        QCOMPARE(shown, heights);
        // Hovering a bar shows its value as money.
        const int slot = chart->width() / int(labels.size());
        QHelpEvent help(QEvent::ToolTip, QPoint(slot / 2, 100), chart->mapToGlobal(QPoint(slot / 2, 100)));
        QCoreApplication::sendEvent(chart, &help);
        QTRY_COMPARE(QToolTip::text(), formatOrderMoney(data.value(0)));
        QToolTip::hideText();
    }

    // The rows sit on both sides of the limits 1100, 820 and 620. Four summaries with three gaps
    // of 12 get (1100 - 36) / 4 = 266 each; two with one gap get (1099 - 12) / 2 = 543, rounded
    // down; below 620 a summary takes the full width.
    void widthsArrangeTheCards_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("summaryWidth");
        QTest::addColumn<int>("summariesPerRow");
        QTest::addColumn<bool>("pairsSideBySide");
        QTest::newRow("1100") << 1100 << 266 << 4 << true;
        QTest::newRow("1099") << 1099 << 543 << 2 << true;
        QTest::newRow("1000") << 1000 << 494 << 2 << true;
        QTest::newRow("820") << 820 << 404 << 2 << true;
        QTest::newRow("819") << 819 << 403 << 2 << false;
        QTest::newRow("620") << 620 << 304 << 2 << false;
        QTest::newRow("619") << 619 << 619 << 1 << false;
    }
    void widthsArrangeTheCards()
    {
        QFETCH(int, width);
        QFETCH(int, summaryWidth);
        QFETCH(int, summariesPerRow);
        QFETCH(bool, pairsSideBySide);
        Shown s;
        QTRY_VERIFY(s.showsReport());
        s.setColumnWidth(width);
        const QList<QWidget *> summaries = s.page.findChildren<QWidget *>(u"reportQuickSummary"_s);
        const QList<QRect> rects = geometriesOf(summaries, s.column());
        for (const QRect &rect : rects)
            QCOMPARE(rect.width(), summaryWidth);
        // Counts the summaries whose top equals that of the first, which is the number in the
        // first row. The bound on the list's size ends the loop when all four share a row.
        int firstRow = 0;
        while (firstRow < rects.size() && rects.at(firstRow).top() == rects.first().top())
            ++firstRow;
        QCOMPARE(firstRow, summariesPerRow);
        if (summariesPerRow > 1)
            QCOMPARE(rects.at(1).left() - rects.at(0).right() - 1, 12);
        // With four in a row there is no second row, and index 4 would lie past the end of the
        // list. Otherwise the first summary of the next row has to start 12 below.
        if (summariesPerRow < 4)
            QCOMPARE(rects.at(summariesPerRow).top() - rects.at(0).bottom() - 1, 12);

        const QList<QRect> pair =
            geometriesOf({s.card(u"İşletme Sağlığı"_s), s.card(u"KPI Özeti"_s)}, s.column());
        if (pairsSideBySide) {
            QCOMPARE(pair.at(0).top(), pair.at(1).top());
            QCOMPARE(pair.at(0).height(), pair.at(1).height());
            QCOMPARE(pair.at(1).left() - pair.at(0).right() - 1, 16);
            // The integer division rounds down as the layout does: at 1099 a card of the pair gets
            // 541. Equal heights are checked too, so the shorter card is stretched to match its
            // partner.
            QCOMPARE(pair.at(0).width(), (width - 16) / 2);
        } else {
            QCOMPARE(pair.at(1).top() - pair.at(0).bottom() - 1, 16);
            QCOMPARE(pair.at(0).width(), width);
        }
    }

    void productTableSearchesAndSorts()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        auto *search = s.page.findChild<QLineEdit *>(u"reportProductSearchField"_s);
        QCOMPARE(search->placeholderText(), u"Ürün ara..."_s);
        QCOMPARE(search->width(), 300);
        auto *table = s.page.findChild<DataTable *>(u"reportProductsDataTable"_s);
        QVERIFY(s.page.findChild<QWidget *>(u"reportProductsTable"_s)->isAncestorOf(table));
        // Reads the rows afresh on each call, so the same helper works after a search, a sort or a
        // new report.
        const auto column = [table](int index) {
            QStringList values;
            for (const DataTableRow &row : table->rows())
                values << row.value(index).toString();
            return values;
        };
        // Starts at "Satış" descending.
        QCOMPARE(column(1), (QStringList{u"80"_s, u"30"_s, u"22"_s, u"15"_s, u"12"_s, u"5"_s}));
        QCOMPARE(table->columns().at(0).width, 280);
        QCOMPARE(table->columns().at(2).alignment, Qt::AlignRight);

        search->setText(u"  çay "_s);
        // The query is trimmed and letter case is ignored, including the capital Ç. The three hits
        // stay in the order of pieces sold, 80, 12 and 5, because filtering does not change the
        // sort.
        QCOMPARE(column(0), (QStringList{u"Çay"_s, u"Bitki Çayı"_s, u"ÇAYKARA SALATASI"_s}));
        search->setText(u"ÇAY"_s);
        QCOMPARE(column(0).size(), 3);
        search->clear();

        // "Son Satış": "-" without a sale, first when ascending.
        s.page.sortBy(4, true);
        // Two of the six products have no last sale, so exactly two dashes lead the column.
        QCOMPARE(column(4).mid(0, 2), (QStringList{u"-"_s, u"-"_s}));
        QCOMPARE(column(4).last(), u"31.07.2026 23:05"_s);
        // A heading click: a new column ascending, the same one reversed.
        clickHeading(s.page, *table, 2);
        QCOMPARE(s.page.sortColumn(), 2);
        QVERIFY(s.page.isSortAscending());
        QCOMPARE(column(2).first(), u"240,00 TL"_s);
        clickHeading(s.page, *table, 2);
        QVERIFY(!s.page.isSortAscending());
        QCOMPARE(column(2).first(), u"9.000,00 TL"_s);
        // A new report keeps search and sort.
        search->setText(u"k"_s);
        s.replace(fullReport());
        QCOMPARE(search->text(), u"k"_s);
        QCOMPARE(s.page.sortColumn(), 2);
    }

    void recolouringKeepsTheState()
    {
        Shown s;
        QTRY_VERIFY(s.showsReport());
        s.chip(u"Bu Ay"_s)->click();
        s.page.findChild<QLineEdit *>(u"reportProductSearchField"_s)->setText(u"çay"_s);
        // The count is taken after the chip's read, so the compare below shows that a change of
        // colours alone asks the server for nothing.
        const int reads = int(s.reports.calls.size());
        s.page.setPanelPalette(PanelPalette(true));
        QCOMPARE(s.reports.calls.size(), reads);
        QCOMPARE(s.checkedChips(), QStringList{u"Bu Ay"_s});
        QCOMPARE(s.page.shownProducts().size(), 3);
        QVERIFY(s.page.findChild<DataTable *>(u"reportProductsDataTable"_s)->panelPalette().isDark());
    }

    // The page is destroyed while its read still waits in the repository. Opening the gate resumes
    // that read with nobody left to receive it. There is nothing to compare: the test passes when
    // this ends without a crash, and the wait gives queued work the chance to run.
    void aPageGoneMidReadEndsQuietly()
    {
        FakeReports reports;
        reports.hold = true;
        auto page = std::make_unique<TableReportsPage>(PanelPalette(false), reports);
        page->show();
        page.reset();
        reports.gates.first()->open();
        QTest::qWait(1);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {1300, 1000, 650})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(u"%1 %2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s))) << width << dark;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The dark cases switch the theme of the whole application before the page is built, so
        // that widgets coloured by the application match the dark panel.
        if (dark)
            AppTheme::dark().apply(*qApp);
        Shown s(dark);
        // The page is made very tall so that the picture takes in the cards below one another
        // without scrolling. For the picker it goes back to an ordinary height, as the popup is
        // placed in relation to the window.
        s.page.resize(width, 2600);
        QTRY_VERIFY(s.showsReport());
        const QString name = u"table_reports_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY(!saveScreenshot(s.page, width, name).isEmpty());
        // The picker is pictured at one width per theme, since it is a window of its own and does
        // not grow with the page.
        if (width == 1300) {
            s.page.resize(width, 900);
            QTest::mouseClick(s.start(), Qt::LeftButton);
            QWidget *picker = s.calendar()->window();
            QVERIFY(!saveScreenshot(*picker, picker->width(), u"table_reports_date_picker_%1"_s.arg(dark ? u"dark"_s : u"light"_s))
                         .isEmpty());
            picker->close();
        }
        // The tests share one application, so a dark case has to put the light theme back for what
        // runs after it.
        AppTheme::light().apply(*qApp);
    }
};

VELNORA_TEST_MAIN(TestTableReports)
#include "tst_table_reports.moc"
