/*
 * Checks that OrderedJson writes the same bytes as Qt's compact JSON for a set of scalars, while
 * keeping object keys in the order of their insertion. Each scalar row goes through both writers,
 * once as an array element and once as an object member, and the two texts must match. Nested
 * values are held against fixed texts instead, because QJsonObject sorts its keys and cannot serve
 * as the model for insertion order.
 */
#include "core/json/ordered_json.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace velnora;

// Stored payloads are compared byte for byte, so the ordered writer must give Qt's own text for
// every scalar.
class TestOrderedJson : public QObject {
    Q_OBJECT
private slots:
    void writesScalarsAsQtDoes_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("null") << QJsonValue();
        QTest::newRow("true") << QJsonValue(true);
        QTest::newRow("false") << QJsonValue(false);
        QTest::newRow("zero") << QJsonValue(0);
        QTest::newRow("negative zero") << QJsonValue(-0.0);
        QTest::newRow("integral double") << QJsonValue(50.0);
        QTest::newRow("fraction") << QJsonValue(50.0005);
        QTest::newRow("tiny") << QJsonValue(1e-7);
        QTest::newRow("2^53") << QJsonValue(9007199254740992.0);
        QTest::newRow("1e16 as double") << QJsonValue(1e16);
        // 2^53 + 1 has no exact double: passed through one it would turn into 9007199254740992, so
        // this row fails unless the integer stays a qint64.
        QTest::newRow("large integer") << QJsonValue(qint64(9007199254740993));
        QTest::newRow("largest integer") << QJsonValue(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest integer") << QJsonValue(std::numeric_limits<qint64>::min());
        QTest::newRow("negative") << QJsonValue(-7);
        // JSON has no notation for NaN or infinity. Qt writes null for both, and the ordered
        // writer has to follow.
        QTest::newRow("not a number") << QJsonValue(std::nan(""));
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity());
        QTest::newRow("empty text") << QJsonValue(u""_qs);
        QTest::newRow("Turkish text") << QJsonValue(u"Çiğ köfte, şiş ve ılık süt İÖÜ"_qs);
        QTest::newRow("quote and backslash") << QJsonValue(u"a \"b\" c\\d"_qs);
        QTest::newRow("control characters") << QJsonValue(u"a\nb\tc\rd\be\ff\u0001g\u001f"_qs);
        QTest::newRow("slash and delete") << QJsonValue(u"a/b\u007f"_qs);
        QTest::newRow("surrogate pair") << QJsonValue(u"pizza \U0001F355"_qs);
        QTest::newRow("lone surrogate") << QJsonValue(QString(QChar(0xD800)) + u"x"_qs);
    }
    void writesScalarsAsQtDoes()
    {
        QFETCH(QJsonValue, value);
        // QJsonDocument takes only an array or an object at the top, so the scalar is wrapped in a
        // one-element array on both sides.
        const QByteArray expected = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        OrderedJson array = OrderedJson::array();
        array.append(value);
        QCOMPARE(array.toJson(), expected);

        OrderedJson object = OrderedJson::object();
        // A text value is also its own key here, so the escaping of keys meets the same quotes,
        // control characters and surrogates.
        object.insert(value.isString() ? value.toString() : u"key"_qs, value);
        QJsonObject plain;
        plain.insert(value.isString() ? value.toString() : u"key"_qs, value);
        QCOMPARE(object.toJson(), QJsonDocument(plain).toJson(QJsonDocument::Compact));
    }

    void keepsInsertionOrder()
    {
        OrderedJson inner = OrderedJson::object();
        inner.insert(u"z"_qs, QJsonValue(1)).insert(u"a"_qs, QJsonValue(u"ş"_qs));
        OrderedJson list = OrderedJson::array();
        list.append(QJsonValue(2.5)).append(inner).append(OrderedJson::array());
        OrderedJson top = OrderedJson::object();
        // The second table_id changes the value from 7 to 8 but keeps the key's first place, ahead
        // of items.
        top.insert(u"table_id"_qs, QJsonValue(7)).insert(u"items"_qs, list).insert(u"note"_qs, QJsonValue()).insert(u"table_id"_qs, QJsonValue(8));
        QCOMPARE(top.toJson(), QByteArray(R"({"table_id":8,"items":[2.5,{"z":1,"a":"ş"},[]],"note":null})"));
        QCOMPARE(top.toJson(2), QByteArray("{\n  \"table_id\": 8,\n  \"items\": [\n    2.5,\n    {\n      \"z\": 1,\n"
                                           "      \"a\": \"ş\"\n    },\n    []\n  ],\n  \"note\": null\n}"));
    }
};

VELNORA_TEST_GUILESS_MAIN(TestOrderedJson)
#include "tst_ordered_json.moc"
