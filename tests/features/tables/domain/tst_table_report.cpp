/*
 * Checks how a report is read from JSON: which members may be absent and what they become, which
 * ones make the whole report fail, and how loosely numbers are taken. Most cases join `range`,
 * `required` and extra members as text and pass them to read(), which turns a JsonFormatError into
 * an empty optional. The order of object members has its own tests, because QJsonObject sorts its
 * keys and objectMemberOrder() therefore works on the raw text.
 */
#include "core/json/json_format_error.h"
#include "core/json/ordered_json.h"
#include "features/tables/domain/table_report.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// Holds a bare object member, with no outer braces and no trailing comma: callers write the commas
// and report() adds the braces.
const QByteArray range = R"("range":{"filter":"last_7","title":"Son 7 gün","start_date":"2026-07-25","end_date":"2026-07-31"})";
// Four empty sections that, together with `range`, are enough for a report to be read. A case that
// changes one of them spells out the others itself, since appending to this text would give the
// same name twice.
const QByteArray required = R"("kpis":{},"business_health":{},"payments":{},"chart":{})";

QJsonObject report(const QByteArray &members)
{
    // Text that does not parse gives a null document and from it an empty object, not an error, so
    // a row must be valid JSON to test what it names.
    return QJsonDocument::fromJson("{" + members + "}").object();
}

// Only JsonFormatError becomes an empty result; another exception passes through and fails the
// test.
std::optional<TableReport> read(const QByteArray &members)
{
    try {
        return TableReport::fromJson(report(members));
    } catch (const JsonFormatError &) {
        return std::nullopt;
    }
}

// Here `text` is raw JSON, `path` the keys leading to an object, and `names` its member names in
// the order of the text. An empty path means the outermost object.
void addMemberOrderRows()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("names");
    // The brace inside the string value of m must not end the object, and q belongs to a nested
    // one, so only z, a and m are expected.
    QTest::newRow("top") << QByteArray(R"({"z":1,"a":[1,{"q":2}],"m":"}"})") << QStringList() << QStringList{u"z"_s, u"a"_s, u"m"_s};
    // The first quick_summary lies under x, off the path, so its n must not be returned. Names
    // come back with their escapes resolved and unsorted, which is why b"ç stands between z and a.
    QTest::newRow("nested, same names elsewhere")
        << QByteArray("{\"x\":{\"quick_summary\":{\"n\":1}},\"data\":{\"a\":{\"y\":{}},"
                      "\"quick_summary\":{\"z\":{\"k\":1},\"b\\\"\\u00e7\":[],\"a\":null}}}")
        << QStringList{u"data"_s, u"quick_summary"_s} << QStringList{u"z"_s, u"b\"ç"_s, u"a"_s};
    // An array where the path ends, and text cut off inside it, both give an empty list rather
    // than an error.
    QTest::newRow("not an object there") << QByteArray(R"({"data":[1]})") << QStringList{u"data"_s} << QStringList();
    QTest::newRow("broken text") << QByteArray("{\"data\":{\"a\":") << QStringList{u"data"_s} << QStringList();
}

} // namespace

class TestTableReport : public QObject {
    Q_OBJECT
private slots:
    void absentSectionsGiveTheirDefaults()
    {
        const auto parsed = read(range + "," + required);
        QVERIFY(parsed);
        QVERIFY(parsed->quickSummaries.isEmpty());
        QCOMPARE(parsed->refunds, ReportRefundSummary{});
        QVERIFY(parsed->topProducts.isEmpty() && parsed->lowProducts.isEmpty() && parsed->productReport.isEmpty());
        QVERIFY(parsed->hourly.isEmpty() && parsed->payments.items.isEmpty());
        QCOMPARE(parsed->chart, ReportChart{});
        // Texts missing from an empty section get something to show: a dash for the names, %0 for
        // the change.
        QCOMPARE(parsed->kpis.busyDay, u"-"_s);
        QCOMPARE(parsed->kpis.busyHour, u"-"_s);
        QCOMPARE(parsed->businessHealth.topProduct, u"-"_s);
        QCOMPARE(parsed->businessHealth.revenueChange, u"%0"_s);
        QCOMPARE(parsed->range.startDate, u"2026-07-25"_s);

        // Entries inside the lists have defaults too: a platform without a name is called
        // "Platform", and a product without a last sale has no value there.
        const auto platform = read(range + "," + required + R"(,"refunds":{"platforms":[{"order_count":2}]},)"
                                   + R"("top_products":[{"product_name":"Adana"}])");
        QVERIFY(platform);
        QCOMPARE(platform->refunds.platforms.first().platformName, u"Platform"_s);
        QCOMPARE(platform->topProducts.first().lastSaleAt, std::nullopt);
    }

    // Each row gives the kpis object. The two numbers are compared only for valid rows, so in the
    // others they are fillers.
    void readsCountsAndAmountsLeniently_data()
    {
        QTest::addColumn<QByteArray>("kpis");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("orderCount");
        QTest::addColumn<double>("totalRevenue");
        // A count loses its fraction, 12.9 becoming 12, while an amount given as text is parsed,
        // "12.5" becoming 12.5.
        QTest::newRow("12.9") << QByteArray(R"({"order_count":12.9,"total_revenue":"12.5"})") << true << qint64(12) << 12.5;
        QTest::newRow("text 12.9") << QByteArray(R"({"order_count":"12.9"})") << true << qint64(12) << 0.0;
        QTest::newRow("negative truncates toward zero") << QByteArray(R"({"order_count":-2.9})") << true << qint64(-2) << 0.0;
        QTest::newRow("unparsable text") << QByteArray(R"({"order_count":"on iki","total_revenue":"x"})") << true
                                         << qint64(0) << 0.0;
        QTest::newRow("boolean and object amounts") << QByteArray(R"({"total_revenue":true,"average_items":{}})") << true
                                                    << qint64(0) << 0.0;
        QTest::newRow("NaN amount is 0") << QByteArray(R"({"total_revenue":"NaN"})") << true << qint64(0) << 0.0;
        // A NaN that an amount turns into 0 makes a count fail the whole report.
        QTest::newRow("NaN count") << QByteArray(R"({"order_count":"NaN"})") << false << qint64(0) << 0.0;
        QTest::newRow("Infinity count") << QByteArray(R"({"order_count":"Infinity"})") << false << qint64(0) << 0.0;
        QTest::newRow("-Infinity count") << QByteArray(R"({"order_count":"-Infinity"})") << false << qint64(0) << 0.0;
        QTest::newRow("unstored count checked") << QByteArray(R"({"guest_count":"NaN"})") << false << qint64(0) << 0.0;
        // 1e300 is finite but far above the largest qint64, about 9.22e18.
        QTest::newRow("out of range count") << QByteArray(R"({"order_count":1e300})") << false << qint64(0) << 0.0;
        // Text members here are strict: a number is refused, though counts accept text.
        QTest::newRow("busy day as number") << QByteArray(R"({"busy_day":3})") << false << qint64(0) << 0.0;
    }
    void readsCountsAndAmountsLeniently()
    {
        QFETCH(QByteArray, kpis);
        QFETCH(bool, valid);
        const auto parsed = read(range + R"(,"kpis":)" + kpis + R"(,"business_health":{},"payments":{},"chart":{})");
        QCOMPARE(bool(parsed), valid);
        if (!parsed)
            return;
        // QTEST compares with the named column of the current row, so these two need no QFETCH.
        QTEST(parsed->kpis.orderCount, "orderCount");
        QTEST(parsed->kpis.totalRevenue, "totalRevenue");
    }

    // Each row changes one thing in members that are otherwise readable. A bad entry deep in a
    // list must fail the report and not just be skipped.
    void failsAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::newRow("range without title")
            << QByteArray(R"("range":{"filter":"last_7","start_date":"a","end_date":"b"},)") + required;
        QTest::newRow("no range") << required;
        QTest::newRow("no kpis") << range + R"(,"business_health":{},"payments":{},"chart":{})";
        QTest::newRow("chart as array") << range + R"(,"kpis":{},"business_health":{},"payments":{},"chart":[])";
        QTest::newRow("product not an object") << range + "," + required + R"(,"top_products":[1])";
        QTest::newRow("product without name") << range + "," + required + R"(,"low_products":[{"sold_qty":1}])";
        QTest::newRow("summary not an object") << range + "," + required + R"(,"quick_summary":{"a":1})";
        QTest::newRow("payment without type") << range + R"(,"kpis":{},"business_health":{},"chart":{},"payments":{"items":[{"label":"Nakit"}]})";
        QTest::newRow("platform code as number") << range + "," + required + R"(,"refunds":{"platforms":[{"platform_code":1}]})";
        QTest::newRow("first dataset not an object") << range + R"(,"kpis":{},"business_health":{},"payments":{},"chart":{"datasets":[1]})";
        QTest::newRow("refunds as text") << range + "," + required + R"(,"refunds":"yok")";
    }
    void failsAsAWhole()
    {
        QFETCH(QByteArray, members);
        QVERIFY(!read(members));
    }

    void readsTheChart()
    {
        // Labels of other types become text, 3 giving "3" and null the word "null". Data comes
        // from the first dataset only, with "4" read as 4, and its two values need not match the
        // three labels.
        const auto parsed = read(range + R"(,"kpis":{},"business_health":{},"payments":{},)"
                                 + R"("chart":{"labels":["Pzt",3,null],"datasets":[{"data":[10.5,"4"]},{"data":[1,2,3]}]})");
        QVERIFY(parsed);
        QCOMPARE(parsed->chart.labels, (QStringList{u"Pzt"_s, u"3"_s, u"null"_s}));
        QCOMPARE(parsed->chart.data, (QList<double>{10.5, 4}));
    }

    void quickSummariesFollowTheGivenOrder()
    {
        // In the text "today" precedes "before", but QJsonObject sorts the keys, so a read without
        // a given order puts "Dün" first.
        const QByteArray text = "{" + range + "," + required
            + R"(,"quick_summary":{"today":{"title":"Bugün"},"before":{"title":"Dün","totals":{"cash":"7.5"}}}})";
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        const TableReport sorted = TableReport::fromJson(json);
        QCOMPARE(sorted.quickSummaries.first().title, u"Dün"_s);
        // The order has to come from the text that `json` was parsed from, because the object
        // itself no longer has it.
        const TableReport ordered = TableReport::fromJson(json, objectMemberOrder(text, {u"quick_summary"_s}));
        QCOMPARE(ordered.quickSummaries.size(), 2);
        QCOMPARE(ordered.quickSummaries[0].title, u"Bugün"_s);
        QCOMPARE(ordered.quickSummaries[1].cash, 7.5);
    }

    // Qt Test finds the rows through the _data suffix, so this slot must keep the name of its
    // test.
    void findsTheMemberOrder_data() { addMemberOrderRows(); }
    void findsTheMemberOrder()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, path);
        QTEST(objectMemberOrder(text, path), "names");
    }
};

VELNORA_TEST_MAIN(TestTableReport)
#include "tst_table_report.moc"
