/*
 * Pins down how loosely typed JSON values are turned into integers, doubles and booleans. Each
 * conversion has a table of inputs and a slot that runs once per row, so a new case only needs a
 * new row. Unusable input gives 0, 0.0 or false instead of an error, which means callers cannot
 * tell it from a real zero.
 */
#include "core/json/lenient_json.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace velnora;

class TestLenientJson : public QObject {
    Q_OBJECT
private slots:
    void readsIntegers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text") << QJsonValue(u"42"_qs) << qint64(42);
        QTest::newRow("text with blanks") << QJsonValue(u"  42 "_qs) << qint64(42);
        QTest::newRow("signed text") << QJsonValue(u"-7"_qs) << qint64(-7);
        // Guards against automatic base detection, which would read 012 as octal and give 10. Only
        // the 0x prefix changes the base.
        QTest::newRow("leading zero is decimal") << QJsonValue(u"012"_qs) << qint64(12);
        QTest::newRow("hexadecimal") << QJsonValue(u"0x1F"_qs) << qint64(31);
        QTest::newRow("negative hexadecimal") << QJsonValue(u"-0x10"_qs) << qint64(-16);
        QTest::newRow("number truncated") << QJsonValue(42.7) << qint64(42);
        // Truncation goes towards zero; rounding down would give -3. A fraction is accepted only
        // in a real number, as the text 12.5 below gives 0.
        QTest::newRow("negative truncated") << QJsonValue(-2.9) << qint64(-2);
        QTest::newRow("decimal text") << QJsonValue(u"12.5"_qs) << qint64(0);
        QTest::newRow("empty text") << QJsonValue(u""_qs) << qint64(0);
        QTest::newRow("word") << QJsonValue(u"abc"_qs) << qint64(0);
        QTest::newRow("bare 0x") << QJsonValue(u"0x"_qs) << qint64(0);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
        QTest::newRow("null") << QJsonValue() << qint64(0);
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << qint64(0);
    }
    void readsIntegers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(intValue(value), expected);
    }

    void readsNumbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("text") << QJsonValue(u"12.50"_qs) << 12.5;
        // Only the dot separates decimals, whatever the locale. A comma makes the whole text
        // unusable, giving neither 12.5 nor 1250.
        QTest::newRow("comma") << QJsonValue(u"12,50"_qs) << 0.0;
        QTest::newRow("integer") << QJsonValue(3) << 3.0;
        QTest::newRow("exponent") << QJsonValue(u" 1e2 "_qs) << 100.0;
        QTest::newRow("negative") << QJsonValue(u"-0.25"_qs) << -0.25;
        QTest::newRow("word") << QJsonValue(u"abc"_qs) << 0.0;
        QTest::newRow("boolean") << QJsonValue(true) << 0.0;
        QTest::newRow("object") << QJsonValue(QJsonObject{}) << 0.0;
    }
    void readsNumbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QCOMPARE(number(value), expected);
    }

    void readsBooleans_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("text TRUE") << QJsonValue(u"TRUE"_qs) << true;
        QTest::newRow("text 1") << QJsonValue(u"1"_qs) << true;
        QTest::newRow("text 0") << QJsonValue(u"0"_qs) << false;
        // Blanks are not trimmed here, unlike in the two number conversions, so this text is
        // false.
        QTest::newRow("blank before true") << QJsonValue(u" true"_qs) << false;
        QTest::newRow("yes") << QJsonValue(u"yes"_qs) << false;
        // A number is true when it is not zero, but among texts only true, in either case, and 1
        // are accepted here.
        QTest::newRow("number 2") << QJsonValue(2) << true;
        QTest::newRow("number 0.0") << QJsonValue(0.0) << false;
        QTest::newRow("null") << QJsonValue() << false;
        QTest::newRow("list") << QJsonValue(QJsonArray{true}) << false;
    }
    void readsBooleans()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, expected);
        QCOMPARE(boolValue(value), expected);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestLenientJson)
#include "tst_lenient_json.moc"
