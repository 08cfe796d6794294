/*
 * Checks how receipts become PDF pages, from the parts to the whole. Amounts, page formats and the
 * search for a page height are checked first, the search with made-up page counts instead of a
 * rendering. Then real receipts are laid out, and their PDF is read back for its size, fonts and
 * text. Lengths are in points in the code under test and mostly in millimetres in the data tables,
 * with mm() between them. Refusals arrive as a ReceiptStateError, thrown directly by the plain
 * functions and carried in the awaited outcome by the jobs.
 */
#include "features/printing/domain/print_errors.h"
#include "features/printing/services/receipt_pdf_builder.h"

#include "await_result.h"
#include "pdf_tools.h"
#include "sample_receipts.h"
#include "test_main.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace velnora;
using namespace velnora::test;

namespace {

// Sets three values and leaves the rest at the defaults, so that a row of data differs from
// another only in what it names.
PrinterSettings settingsWith(ReceiptPaperWidth width, ReceiptMarginSize margin,
                             ReceiptFontSize font = ReceiptFontSize::normal)
{
    PrinterSettingsChanges changes;
    changes.paperWidth = width;
    changes.margin = margin;
    changes.fontSize = font;
    return PrinterSettings::defaults().copyWith(changes);
}

// Turns millimetres into the points that PageFormat uses: 80 mm are about 226.8 points.
double mm(double millimetres) { return millimetresToPoints(millimetres); }

// An exception pointer cannot be looked into, so it is thrown again to reach the message. The
// pointer must not be null. An error of another type gives a fixed text that no expected message
// equals, so the comparison fails with a readable value.
QString stateErrorOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ReceiptStateError &e) {
        return e.message;
    } catch (...) {
    }
    return QStringLiteral("<not a state error>");
}

// A receipt with nothing but its headers: fits on the shortest page tried.
TableReceiptData shortTableReceipt()
{
    // No lines, note or discount are set, so the height comes from the fixed parts of the layout
    // and the fitted length can be worked out by hand in fitsRealReceipts().
    TableReceiptData data;
    data.businessName = QStringLiteral("Kısa Büfe");
    data.tableName = QStringLiteral("M1");
    data.orderCode = QStringLiteral("K-1");
    data.dateText = QStringLiteral("19.08.2026 12:00");
    data.subtotal = 0;
    data.total = 0;
    return data;
}

} // namespace

class TestReceiptPdf : public QObject {
    Q_OBJECT
private slots:
    // The rows fix one rule: round the number as it is stored to two decimals, with an exact half
    // going away from zero. Decimal fractions are seldom exact in binary, which is why 1.005 goes
    // down and 0.005 goes up.
    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 450.0 << "450.00 TL";
        QTest::newRow("half") << 12.5 << "12.50 TL";
        QTest::newRow("zero") << 0.0 << "0.00 TL";
        // A negative zero compares equal to zero but still carries its sign, which a plain
        // formatting call would print as "-0.00".
        QTest::newRow("negative zero") << -0.0 << "0.00 TL";
        // 0.125 is exact in binary, so this is a true half. Rounding halves to the even digit
        // would give 0.12 here.
        QTest::newRow("exact half up") << 0.125 << "0.13 TL";
        QTest::newRow("exact half away from zero") << -0.125 << "-0.13 TL";
        QTest::newRow("just below a half as stored") << 1.005 << "1.00 TL"; // 1.00499999999999989...
        QTest::newRow("just above a half as stored") << 0.005 << "0.01 TL"; // 0.005000000000000000104...
        QTest::newRow("negative") << -2.5 << "-2.50 TL";
        QTest::newRow("negative three") << -3.0 << "-3.00 TL";
        // The sign has to be decided after the rounding: -0.004 is negative, but what is printed
        // is zero.
        QTest::newRow("rounds to zero: no sign") << -0.004 << "0.00 TL";
        QTest::newRow("a million, no separator") << 1000000.0 << "1000000.00 TL";
        // The carry runs through both decimals into the units, and in the row with 99.995 it also
        // adds a digit in front.
        QTest::newRow("carry into the units") << 9.999 << "10.00 TL";
        QTest::newRow("carry into a new digit") << 99.995 << "100.00 TL"; // 99.99500000000000454...
        QTest::newRow("large") << 123456789.126 << "123456789.13 TL";
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(ReceiptPdfBuilder::money(amount), text);
    }

    // The rows show how the settings and a printer's page combine: the smaller width wins, the
    // height is at most 210 mm, and each margin is the larger of the setting's and what is left of
    // the printer's.
    void layoutFormat_data()
    {
        QTest::addColumn<int>("paper");   // 58 or 80
        QTest::addColumn<int>("margin");  // ReceiptMarginSize index
        QTest::addColumn<bool>("hasPrinter");
        QTest::addColumn<QList<double>>("printer"); // mm: width, height, top, bottom, left, right
        QTest::addColumn<QList<double>>("expected"); // mm, same order

        QTest::newRow("80 standard, no printer")
            << 80 << int(ReceiptMarginSize::standard) << false << QList<double>{}
            << QList<double>{80, 210, 4, 4, 4, 4};
        QTest::newRow("58 none, no printer")
            << 58 << int(ReceiptMarginSize::none) << false << QList<double>{} << QList<double>{58, 210, 0, 0, 0, 0};
        // The paper setting says 80, but the printer's page is 72 wide, so 72 is used. Its 297 are
        // cut to 210, and its zero margins give way to the 4 mm of the setting.
        QTest::newRow("printer 72x297 zero margins")
            << 80 << int(ReceiptMarginSize::standard) << true << QList<double>{72, 297, 0, 0, 0, 0}
            << QList<double>{72, 210, 4, 4, 4, 4};
        // The page is cut at the right and at the bottom, and a printer margin there shrinks by
        // what is cut off. From 80 to 58 are 22 mm, more than the right margin of 6, so 0 remain;
        // from 300 to 210 are 90, more than the bottom 2. The top 1 and the left 3 are not
        // affected by the cut and stay.
        QTest::newRow("printer 80 wide, right margin 6, on 58 none")
            << 58 << int(ReceiptMarginSize::none) << true << QList<double>{80, 300, 1, 2, 3, 6}
            << QList<double>{58, 210, 1, 0, 3, 0};
        // Nothing is cut here, as the printer's page is as wide as the paper and shorter than 210.
        // Its margins all count in full and are larger than the compact ones.
        QTest::newRow("printer margins larger than the setting")
            << 80 << int(ReceiptMarginSize::compact) << true << QList<double>{80, 150, 5, 6, 7, 8}
            << QList<double>{80, 150, 5, 6, 7, 8};
    }
    void layoutFormat()
    {
        QFETCH(int, paper);
        QFETCH(int, margin);
        QFETCH(bool, hasPrinter);
        QFETCH(QList<double>, printer);
        QFETCH(QList<double>, expected);
        const PrinterSettings settings = settingsWith(paper == 58 ? ReceiptPaperWidth::mm58 : ReceiptPaperWidth::mm80,
                                                      ReceiptMarginSize(margin));
        // Stays empty for the rows without a printer, where the page comes from the settings
        // alone. The list for those rows is empty too and must not be indexed.
        std::optional<PageFormat> printerFormat;
        if (hasPrinter)
            printerFormat = PageFormat{mm(printer[0]), mm(printer[1]), mm(printer[2]),
                                       mm(printer[3]), mm(printer[4]), mm(printer[5])};
        const PageFormat f = ReceiptPdfBuilder::layoutFormat(settings, printerFormat);
        // Top and bottom come before left and right, the same order as in the data rows and in
        // PageFormat itself. A swap would go unnoticed in the rows with four equal margins, but
        // not in those with different ones.
        const QList<double> got = {f.width, f.height, f.marginTop, f.marginBottom, f.marginLeft, f.marginRight};
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - mm(expected[i])) < 1e-9,
                     qPrintable(QStringLiteral("value %1: %2 mm").arg(i).arg(pointsToMillimetres(got[i]))));
    }

    // Two refusals with different texts: a page that makes no sense as numbers, being zero,
    // negative, infinite or not a number, and a proper page that leaves too little room for a
    // receipt.
    void layoutFormatRefuses_data()
    {
        QTest::addColumn<QList<double>>("printer"); // points
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Yazıcı geçerli bir baskı alanı bildirmedi. Kağıt ayarlarını kontrol edin.");
        const QString small = QStringLiteral(
            "Yazıcının baskı alanı fiş için çok küçük. Kağıt boyutunu ve kenar boşluklarını kontrol edin.");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero width") << QList<double>{0, mm(200), 0, 0, 0, 0} << invalid;
        QTest::newRow("negative height") << QList<double>{mm(80), -1, 0, 0, 0, 0} << invalid;
        // A value that is not a number makes every ordered comparison false, so a check such as
        // "margin < 0" would let it through. It has to be looked for on its own.
        QTest::newRow("margin not a number") << QList<double>{mm(80), mm(200), 0, 0, nan, 0} << invalid;
        QTest::newRow("infinite height") << QList<double>{mm(80), inf, 0, 0, 0, 0} << invalid;
        // 80 mm less twice 27.5 mm leaves 25 mm to print on. The numbers are valid, so this has to
        // get the second text and not the first.
        QTest::newRow("25 mm printable") << QList<double>{mm(80), mm(200), 0, 0, mm(27.5), mm(27.5)} << small;
        QTest::newRow("too short") << QList<double>{mm(80), mm(55), 0, 0, 0, 0} << small;
    }
    void layoutFormatRefuses()
    {
        QFETCH(QList<double>, printer);
        QFETCH(QString, message);
        try {
            ReceiptPdfBuilder::layoutFormat(PrinterSettings::defaults(),
                                            PageFormat{printer[0], printer[1], printer[2], printer[3], printer[4], printer[5]});
            // Reached only when nothing was thrown, so a format that is accepted by mistake cannot
            // pass unnoticed.
            QFAIL("no failure");
        } catch (const ReceiptStateError &e) {
            QCOMPARE(e.message, message);
            // textForm() puts "Bad state: " in front, while `message` holds the bare text for the
            // user.
            QCOMPARE(e.textForm(), QStringLiteral("Bad state: ") + message);
        }
    }

    void searchLowerBound_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("margin");
        QTest::addColumn<double>("lowMm");
        // The lower bound is the paper width plus 5 mm: 58 gives 63 and 80 gives 85. The two rows
        // for 80 differ in their margin and still expect the same bound.
        QTest::newRow("58 none") << 58 << int(ReceiptMarginSize::none) << 63.0;
        QTest::newRow("80 standard") << 80 << int(ReceiptMarginSize::standard) << 85.0;
        QTest::newRow("80 compact") << 80 << int(ReceiptMarginSize::compact) << 85.0;
    }
    // Everything fits: the search ends 1/256 of the interval above its lower bound, plus 4 mm.
    void searchLowerBound()
    {
        QFETCH(int, paper);
        QFETCH(int, margin);
        QFETCH(double, lowMm);
        const PageFormat f = ReceiptPdfBuilder::layoutFormat(
            settingsWith(paper == 58 ? ReceiptPaperWidth::mm58 : ReceiptPaperWidth::mm80, ReceiptMarginSize(margin)),
            std::nullopt);
        double smallestTried = 1e9;
        int renderings = 0;
        const double height = ReceiptPdfBuilder::fittedHeight(f, [&](double h) {
            ++renderings;
            smallestTried = std::min(smallestTried, h);
            return 1;
        });
        // The bound itself is not rendered: halving gets close to it from above but does not reach
        // it.
        QVERIFY(smallestTried > mm(lowMm));
        // One rendering at the starting height, which already fits, so there is no growth; the
        // rest are the halvings.
        QCOMPARE(renderings, 1 + ReceiptPdfBuilder::halvingSteps);
        // The starting interval runs from the bound to 210 mm. For 80 mm paper that is 125 mm, of
        // which 1/256 is about 0.49, so the height comes to 85 + 0.49 + 4 = 89.49 mm. For 58 mm
        // paper it is 63 + 147/256 + 4, about 67.57 mm.
        QVERIFY(std::abs(height - mm(lowMm + (210 - lowMm) / 256 + 4)) < 1e-9);
    }

    // When the start needs more than one page, the next height is the last one times its page
    // count. Halving begins only once a height fits, between the last that did not and the first
    // that did. Growth past 3000 mm is refused before it is rendered.
    void searchGrowsAndFails()
    {
        const PageFormat f = ReceiptPdfBuilder::layoutFormat(PrinterSettings::defaults(), std::nullopt);
        // Needs 2 pages at 210 mm and one at 420 mm; holds on one page from 300 mm on.
        QList<double> tried;
        const double height = ReceiptPdfBuilder::fittedHeight(f, [&](double h) {
            tried.append(h);
            return h >= mm(300) ? 1 : (h >= mm(210) ? 2 : 3);
        });
        // The search ends at or just above the true limit of 300 mm, at most 210/256 or about 0.82
        // mm too high, and then adds 4 mm.
        QVERIFY(height > mm(300 + 4) - 1e-9);
        QVERIFY(height < mm(300 + 4 + (420.0 - 210) / 256) + 1e-9);
        QCOMPARE(tried.size(), 2 + ReceiptPdfBuilder::halvingSteps);
        // The first two entries are the start at 210 and the growth to 420. All later ones have to
        // lie strictly between them, as both ends are already known and rendering them again would
        // be wasted.
        for (double h : tried.mid(2))
            QVERIFY(h > mm(210) && h < mm(420));

        // 16 pages at 210 mm: 3360 mm would pass the limit.
        int calls = 0;
        try {
            ReceiptPdfBuilder::fittedHeight(f, [&](double) { ++calls; return 16; });
            QFAIL("no failure");
        } catch (const ReceiptStateError &e) {
            QCOMPARE(e.message, QStringLiteral("Fiş 3000 mm sınırını aşıyor. Siparişi bölmeden yazdırmak mümkün değil."));
        }
        // Only the rendering at 210 mm took place; the product was enough to refuse the receipt.
        QCOMPARE(calls, 1);

        // 5 pages at 210, 2 at 1050 and 2 at 2100 mm: the third growth step fails.
        calls = 0;
        // The heights are 210, then 5 × 210 = 1050, then 2 × 1050 = 2100. The next would be 4200,
        // past the limit, so three renderings come before the failure.
        QVERIFY_THROWS_EXCEPTION(ReceiptStateError, ReceiptPdfBuilder::fittedHeight(f, [&](double h) {
            ++calls;
            return h < mm(1000) ? 5 : 2;
        }));
        QCOMPARE(calls, 3);

        // The final height never passes 3000 mm, even when the last one-page height is within 4 mm of it.
        const double capped = ReceiptPdfBuilder::fittedHeight(f.withHeight(mm(2999)), [&](double h) {
            return h >= mm(2998.5) ? 1 : 2;
        });
        QVERIFY(std::abs(capped - mm(3000)) < 1e-9);
    }

    // The real layout: at most 13 renderings, and the fitted lengths the searches promise.
    void fitsRealReceipts()
    {
        const PrinterSettings standard80 = PrinterSettings::defaults();
        auto shortJob = awaitResult(ReceiptPdfBuilder::tableJob(shortTableReceipt(), standard80));
        QVERIFY(!shortJob.error);
        QCOMPARE(shortJob.value->pageCount, 1);
        // The same sum as in searchLowerBound() for 80 mm paper, now with a real rendering: the
        // short receipt fits at every height tried, so the search goes down as far as it can.
        QVERIFY2(std::abs(shortJob.value->format.height - mm(85 + 125.0 / 256 + 4)) < 1e-9,
                 qPrintable(QString::number(pointsToMillimetres(shortJob.value->format.height))));
        QVERIFY(std::abs(pointsToMillimetres(shortJob.value->format.height) - 89.49) < 0.005);
        QVERIFY(std::abs(shortJob.value->format.width - mm(80)) < 1e-9);
        QVERIFY(std::abs(shortJob.value->format.marginLeft - mm(4)) < 1e-9);

        // A long receipt grows past the starting 210 mm and still comes out as one page.
        auto longJob = awaitResult(ReceiptPdfBuilder::onlineJob(sampleOnlineReceipt(60), standard80));
        QVERIFY(!longJob.error);
        QCOMPARE(longJob.value->pageCount, 1);
        QVERIFY(longJob.value->format.height > mm(210));
        // One page at the fitted length, and more than one 4 mm + 1/256 of the interval below it.
        const PageFormat fitted = longJob.value->format;
        QCOMPARE(VELNORA_AWAIT(ReceiptPdfBuilder::onlinePageCount(sampleOnlineReceipt(60), standard80, fitted)), 1);
        // Takes off the 4 mm that were added, the 420/256 or about 1.64 mm by which a search over
        // a 420 mm interval can end too high, and one point more. Below that the receipt must
        // break, or the fitted length was not the shortest the search could find.
        const PageFormat shorter = fitted.withHeight(fitted.height - mm(4) - mm(420.0 / 256) - 1);
        QVERIFY(VELNORA_AWAIT(ReceiptPdfBuilder::onlinePageCount(sampleOnlineReceipt(60), standard80, shorter)) > 1);

        // Content beyond 3000 mm is refused.
        auto tooLong = awaitResult(ReceiptPdfBuilder::tableJob(sampleTableReceipt(900), standard80));
        QVERIFY(tooLong.error);
        // A job hands its failure over in the outcome instead of throwing it here; the message is
        // the one that fittedHeight() gives in searchGrowsAndFails().
        QCOMPARE(stateErrorOf(tooLong.error),
                 QStringLiteral("Fiş 3000 mm sınırını aşıyor. Siparişi bölmeden yazdırmak mümkün değil."));
    }

    // Page counts never rise as the page grows.
    void pageCountFallsWithHeight()
    {
        const PrinterSettings settings = settingsWith(ReceiptPaperWidth::mm58, ReceiptMarginSize::compact,
                                                      ReceiptFontSize::large);
        const PageFormat base = ReceiptPdfBuilder::layoutFormat(settings, std::nullopt);
        // Starts at the largest int, so that the first count passes whatever it is.
        int previous = std::numeric_limits<int>::max();
        // Goes up in steps of 7.3 mm, so the heights do not fall on round numbers. The last one is
        // 70 + 86 × 7.3 = 697.8 mm, where the receipt must be on one page.
        for (double h = 70; h <= 700; h += 7.3) {
            const int pages = VELNORA_AWAIT(
                ReceiptPdfBuilder::tablePageCount(sampleTableReceipt(12), settings, base.withHeight(mm(h))));
            QVERIFY2(pages <= previous, qPrintable(QStringLiteral("%1 pages at %2 mm").arg(pages).arg(h)));
            previous = pages;
        }
        QCOMPARE(previous, 1);
    }

    // A printer format: laid out once on the printer's page, raised to its height.
    void printerFormatRendersOnce()
    {
        // layoutFormat() alone would cut this page to 210 mm; the job has to come out at the full
        // 297 again. No search takes place, so even the short receipt gets the whole page length.
        const PageFormat printer{mm(72), mm(297), 0, 0, 0, 0};
        auto job = awaitResult(ReceiptPdfBuilder::tableJob(shortTableReceipt(), PrinterSettings::defaults(), printer));
        QVERIFY(!job.error);
        QVERIFY(std::abs(job.value->format.width - mm(72)) < 1e-9);
        QVERIFY(std::abs(job.value->format.height - mm(297)) < 1e-9);
        // The printer reports no margins, so the 4 mm of the settings apply.
        QVERIFY(std::abs(job.value->format.marginRight - mm(4)) < 1e-9);
        QCOMPARE(job.value->pageCount, 1);

        // A printer page shorter than the content: the job comes back with its page count.
        const PageFormat shortPage{mm(80), mm(60), 0, 0, 0, 0};
        auto overflowing = awaitResult(ReceiptPdfBuilder::tableJob(sampleTableReceipt(6), PrinterSettings::defaults(), shortPage));
        QVERIFY(!overflowing.error);
        QVERIFY(overflowing.value->pageCount > 1);
        const PdfFacts facts = inspectPdf(overflowing.value->bytes);
        // The count that the job reports has to be that of the finished document, since a caller
        // has only the number to decide on.
        QCOMPARE(facts.pages, overflowing.value->pageCount);
    }

    // The documents as a reader sees them, and renderings to look at.
    void pdfDocuments_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("font");
        QTest::newRow("table-80") << false << 80 << int(ReceiptMarginSize::standard) << int(ReceiptFontSize::normal);
        QTest::newRow("table-58") << false << 58 << int(ReceiptMarginSize::compact) << int(ReceiptFontSize::normal);
        QTest::newRow("online-80") << true << 80 << int(ReceiptMarginSize::standard) << int(ReceiptFontSize::normal);
        QTest::newRow("online-58") << true << 58 << int(ReceiptMarginSize::none) << int(ReceiptFontSize::large);
        QTest::newRow("online-58-no-logo") << true << 58 << int(ReceiptMarginSize::standard) << int(ReceiptFontSize::small);
    }
    // Builds a whole job, reads the PDF back and checks size, fonts and text against it. The data
    // tag does more than name the row: its ending chooses the data without a logo, and it becomes
    // part of the picture's file name.
    void pdfDocuments()
    {
        QFETCH(bool, online);
        QFETCH(int, paper);
        QFETCH(int, margin);
        QFETCH(int, font);
        PrinterSettingsChanges changes;
        changes.paperWidth = paper == 58 ? ReceiptPaperWidth::mm58 : ReceiptPaperWidth::mm80;
        changes.margin = ReceiptMarginSize(margin);
        changes.fontSize = ReceiptFontSize(font);
        const PrinterSettings settings = PrinterSettings::defaults().copyWith(changes);
        OnlineReceiptData onlineData = sampleOnlineReceipt(4);
        // Gives a platform whose name must appear as text in capitals. The expected text has a
        // plain I, so the capitals are not made by the Turkish rule, which would turn i into a
        // dotted İ.
        if (QByteArray(QTest::currentDataTag()).endsWith("no-logo")) {
            onlineData.platformCode = QStringLiteral("Migros_Hemen");
            onlineData.platformName = QStringLiteral("Migros Hemen");
        }
        auto job = online ? awaitResult(ReceiptPdfBuilder::onlineJob(onlineData, settings))
                          : awaitResult(ReceiptPdfBuilder::tableJob(sampleTableReceipt(6), settings));
        QVERIFY(!job.error);
        const PdfFacts facts = inspectPdf(job.value->bytes);
        QVERIFY(facts.ok);
        QCOMPARE(facts.pages, 1);
        // Half a point of tolerance, about 0.18 mm, leaves room for sizes that were rounded in the
        // file.
        QVERIFY2(std::abs(facts.width - mm(paper)) <= 0.5, qPrintable(QString::number(facts.width)));
        QVERIFY2(std::abs(facts.height - job.value->format.height) <= 0.5, qPrintable(QString::number(facts.height)));
        QVERIFY(facts.height < mm(210)); // fitted, not the starting length
        int fonts = 0;
        // A font that is not embedded would be replaced on the reader's system, perhaps by one
        // with other widths or without the Turkish letters.
        QVERIFY2(allFontsEmbedded(facts.fonts, &fonts), qPrintable(facts.fonts));
        QVERIFY(facts.fonts.contains(QLatin1String("Poppins-SemiBold")));
        QVERIFY(facts.fonts.contains(QLatin1String("Poppins-Bold")));
        // Looks for each Turkish letter in the extracted text. This needs more than a glyph on the
        // page: the font in the file must also map that glyph back to its character. Two of the
        // capitals are asked of table receipts only.
        for (const QChar letter : QStringLiteral("çğıİöşüÇŞÖÜ")) {
            if (online && (letter == u'Ç' || letter == u'Ö'))
                continue;
            QVERIFY2(facts.text.contains(letter), qPrintable(QStringLiteral("missing %1 in\n%2").arg(letter).arg(facts.text)));
        }
        if (online) {
            QVERIFY(facts.text.contains(QStringLiteral("#YS8Ğ2")));
            QVERIFY(facts.text.contains(QStringLiteral("Müşteri Notu")));
            // A label and its amount stand apart on the page and may be extracted with several
            // spaces or a line break between them; simplified() reduces that to one space.
            QVERIFY2(facts.text.simplified().contains(QStringLiteral("Toplam 685.00 TL")), qPrintable(facts.text));
            if (QByteArray(QTest::currentDataTag()).endsWith("no-logo"))
                QVERIFY(facts.text.simplified().contains(QStringLiteral("MIGROS HEMEN")));
        } else {
            QVERIFY(facts.text.contains(QStringLiteral("Bahçe İç 4")));
            QVERIFY(facts.text.contains(QStringLiteral("Sipariş Notu")));
            QVERIFY(facts.text.contains(QStringLiteral("Ara Toplam")));
            QVERIFY(facts.text.contains(QStringLiteral("1590.50 TL")));
        }
        const QString png = QDir(testOutputFolder()).filePath(QStringLiteral("receipt-%1").arg(QTest::currentDataTag()));
        // renderPng() takes the path without its ending and adds ".png" itself, as the next check
        // shows.
        QVERIFY(renderPng(job.value->bytes, png));
        QVERIFY(QFile::exists(png + QStringLiteral(".png")));
    }

    // What a receipt prints only under conditions, as pdftotext reads it back.
    void conditionalContent_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("font");            // ReceiptFontSize
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("note");        // the customer's or the table's note
        QTest::addColumn<QString>("platformCode");
        QTest::addColumn<QString>("platformName");
        QTest::addColumn<QString>("variant");     // of the one line "Kuzu Tandır"
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("lineAmount");
        QTest::addColumn<QStringList>("present"); // in the text with white space simplified
        QTest::addColumn<QStringList>("absent");

        const int normal = int(ReceiptFontSize::normal);
        const QString phone = QStringLiteral("0532 111 22 33");
        const QString note = QStringLiteral("Zili çalmayın.");
        const QString ys = QStringLiteral("yemeksepeti");
        const QString ysName = QStringLiteral("Yemeksepeti");
        const QStringList noOptions;
        // Without a phone line the receipt is also shorter than with one (a blank line shows no text).
        QTest::newRow("phone printed") << true << normal << phone << note << ys << ysName << QString() << noOptions
                                       << 300.0 << QStringList{phone} << QStringList{};
        // A phone of " - " counts as none. The text looked for is a dash on a line of its own,
        // since a dash may well occur elsewhere on the receipt.
        QTest::newRow("phone dash") << true << normal << QStringLiteral(" - ") << note << ys << ysName << QString()
                                    << noOptions << 300.0 << QStringList{} << QStringList{QStringLiteral("\n-\n")};
        // Blank spaces leave nothing to search for in the text, so for this row the comparison of
        // heights at the end of conditionalContent() is what shows that the line is gone.
        QTest::newRow("phone blank") << true << normal << QStringLiteral("  ") << note << ys << ysName << QString()
                                     << noOptions << 300.0 << QStringList{} << QStringList{};
        // On an online receipt a blank note keeps its heading and prints "Yok" under it. The table
        // receipt behaves differently: further down, a blank note drops the heading as well.
        QTest::newRow("blank note") << true << normal << phone << QStringLiteral(" \n ") << ys << ysName << QString()
                                    << noOptions << 300.0
                                    << QStringList{QStringLiteral("Müşteri Notu Yok Teslimat Tipi")} << QStringList{};
        // When no option has any text, the heading for the options must go too, not only the
        // entries.
        QTest::newRow("all options blank")
            << true << normal << phone << note << ys << ysName << QString()
            << QStringList{QStringLiteral(" "), QString()} << 300.0
            << QStringList{QStringLiteral("1 x Kuzu Tandır")} << QStringList{QStringLiteral("Seçenekler:")};
        // The blank option is skipped and the other one printed. "- -" would appear if the empty
        // entry had kept its dash.
        QTest::newRow("some options blank")
            << true << normal << phone << note << ys << ysName << QString()
            << QStringList{QStringLiteral(" "), QStringLiteral("Bol Pilav")} << 300.0
            << QStringList{QStringLiteral("Seçenekler: - Bol Pilav")} << QStringList{QStringLiteral("- -")};
        // A variant of spaces counts as none, so not even the brackets around it may be printed.
        // The check looks for any opening bracket in the whole text.
        QTest::newRow("variant of spaces")
            << true << normal << phone << note << ys << ysName << QStringLiteral("   ") << noOptions << 300.0
            << QStringList{QStringLiteral("1 x Kuzu Tandır")} << QStringList{QStringLiteral("(")};
        QTest::newRow("variant") << true << normal << phone << note << ys << ysName << QStringLiteral("Yarım")
                                 << noOptions << 300.0 << QStringList{QStringLiteral("1 x Kuzu Tandır (Yarım)")}
                                 << QStringList{};
        // The platform's name in capitals is what stands in for a missing logo, so its absence
        // shows that the logo was found although the code is written in capitals.
        QTest::newRow("code in capitals finds its logo")
            << true << normal << phone << note << QStringLiteral("GETIR") << QStringLiteral("Getir") << QString()
            << noOptions << 300.0 << QStringList{QStringLiteral("Çınaraltı Kebap & Döner Getir")}
            << QStringList{QStringLiteral("GETIR")};
        // The "^" asks for the text at the very start of the receipt, where the logo would be. The
        // capitals have a plain I, and the form with the Turkish İ must not appear.
        QTest::newRow("no logo: the name in capitals")
            << true << normal << phone << note << QStringLiteral("tazedirekt") << QStringLiteral("Taze Direkt")
            << QString() << noOptions << 300.0 << QStringList{QStringLiteral("^TAZE DIREKT Çınaraltı")}
            << QStringList{QStringLiteral("DİREKT")};
        // With neither logo nor name, the receipt starts with the business name; the code must not
        // be printed in their place.
        QTest::newRow("empty platform name")
            << true << normal << phone << note << QStringLiteral("wolt") << QString() << QString() << noOptions << 300.0
            << QStringList{QStringLiteral("^Çınaraltı Kebap & Döner #YS8Ğ2")} << QStringList{QStringLiteral("WOLT")};
        // The widest case: a long negative amount in the largest text. It must be read back in one
        // piece, so it may not wrap or be cut within its column.
        QTest::newRow("large amount, large text")
            << true << int(ReceiptFontSize::large) << phone << note << ys << ysName << QString() << noOptions
            << -1234567.89 << QStringList{QStringLiteral("-1234567.89 TL")} << QStringList{};
        // The spaces around the note are dropped, and the note stands between the table's name and
        // the list of products.
        QTest::newRow("table note")
            << false << normal << QString() << QStringLiteral("  Pencere kenarı ") << QString() << QString() << QString()
            << noOptions << 300.0 << QStringList{QStringLiteral("Bahçe İç 4 Sipariş Notu Pencere kenarı Ürünler")}
            << QStringList{};
        QTest::newRow("blank table note")
            << false << normal << QString() << QStringLiteral(" \t ") << QString() << QString() << QString()
            << noOptions << 300.0 << QStringList{QStringLiteral("Bahçe İç 4 Ürünler")}
            << QStringList{QStringLiteral("Sipariş Notu")};
        QTest::newRow("table: large amount, large text")
            << false << int(ReceiptFontSize::large) << QString() << QString() << QString() << QString() << QString()
            << noOptions << -1234567.89 << QStringList{QStringLiteral("-1234567.89 TL")} << QStringList{};
    }
    void conditionalContent()
    {
        QFETCH(bool, online);
        QFETCH(int, font);
        QFETCH(QString, phone);
        QFETCH(QString, note);
        QFETCH(QString, platformCode);
        QFETCH(QString, platformName);
        QFETCH(QString, variant);
        QFETCH(QStringList, options);
        QFETCH(double, lineAmount);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        // All rows share one line with the quantity 1, and only its amount, variant and options
        // vary. This line replaces those of the sample, so nothing else on the receipt can supply
        // the text that is searched for.
        const QList<ReceiptLine> lines{{QStringLiteral("Kuzu Tandır"), 1, lineAmount, variant, options, QString()}};
        const PrinterSettings settings = settingsWith(ReceiptPaperWidth::mm80, ReceiptMarginSize::standard,
                                                      ReceiptFontSize(font));
        Outcome<ReceiptPdfJob> job;
        if (online) {
            OnlineReceiptData data = sampleOnlineReceipt(1);
            data.phone = phone;
            data.note = note;
            data.platformCode = platformCode;
            data.platformName = platformName;
            data.lines = lines;
            // Set by hand and not as the sum of the lines, which is 300 in most rows. A receipt
            // that added up the lines itself would fail the check of the total.
            data.total = 685;
            job = awaitResult(ReceiptPdfBuilder::onlineJob(data, settings));
        } else {
            TableReceiptData data = sampleTableReceipt(1);
            // A table receipt takes only the note and the lines from the row; its phone and
            // platform columns are empty and not used.
            data.note = note;
            data.lines = lines;
            data.subtotal = 735;
            data.total = 685;
            job = awaitResult(ReceiptPdfBuilder::tableJob(data, settings));
        }
        QVERIFY(!job.error);
        const PdfFacts facts = inspectPdf(job.value->bytes);
        QVERIFY(facts.ok);
        const QString text = facts.text.simplified();
        for (const QString &expected : present) {
            // The "^" is a marker of this table and not part of the text, so it is cut off before
            // the comparison.
            const bool fromStart = expected.startsWith(u'^');
            QVERIFY2(fromStart ? text.startsWith(expected.mid(1)) : text.contains(expected),
                     qPrintable(QStringLiteral("no \"%1\" in\n%2").arg(expected, facts.text)));
        }
        for (const QString &unexpected : absent) {
            // simplified() turns line breaks into spaces, so a text that contains one can only be
            // found in the unchanged extraction.
            const QString &searched = unexpected.contains(u'\n') ? facts.text : text;
            QVERIFY2(!searched.contains(unexpected), qPrintable(QStringLiteral("\"%1\" in\n%2").arg(unexpected, facts.text)));
        }
        // Runs for the rows with a dash or a blank as the phone. The same receipt is built again
        // with the sample's own phone, and the one without must be more than 2 mm shorter, which
        // shows that no empty line was left. The search's own step on this paper is about 0.49 mm
        // (125/256), too small to make up that difference.
        if (online && phone.trimmed() != QStringLiteral("0532 111 22 33")) {
            OnlineReceiptData withPhone = sampleOnlineReceipt(1);
            withPhone.note = note;
            withPhone.platformCode = platformCode;
            withPhone.platformName = platformName;
            withPhone.lines = lines;
            withPhone.total = 685;
            const auto reference = awaitResult(ReceiptPdfBuilder::onlineJob(withPhone, settings));
            QVERIFY(reference.value);
            QVERIFY(job.value->format.height < reference.value->format.height - millimetresToPoints(2));
        }
        // The total (685) differs from every line amount and from the subtotal.
        QVERIFY2(text.contains(QStringLiteral("Toplam")) && text.contains(QStringLiteral("685.00 TL")),
                 qPrintable(facts.text));
        QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Keeps a picture of the rows where the look matters most. The tag is changed in place to
        // make the file name: "no logo: the name in capitals" becomes
        // "receipt-no-logo-the-name-in-capitals".
        if (tag.contains(u"large") || tag.contains(u"logo")) {
            const QString png = QDir(testOutputFolder()).filePath(
                QStringLiteral("receipt-%1").arg(tag.replace(u' ', u'-').remove(u':')));
            QVERIFY(renderPng(job.value->bytes, png));
        }
    }
};

VELNORA_TEST_MAIN(TestReceiptPdf)
#include "tst_receipt_pdf.moc"
