/*
 * Feeds small JSON texts to the order and item readers and compares the resulting fields, then
 * checks the status, colour, date and money helpers behind what is shown. The readers treat kinds
 * of fields differently: numbers and flags of the wrong kind fall back to a default, while texts
 * and lists of the wrong kind throw JsonFormatError. The tests share no changing state and need no
 * order of calls. Helpers for colours and timestamps are checked twice, directly and through
 * OrderPreview::fromJson, so both paths have to agree.
 */
#include "core/json/json_format_error.h"
#include "features/orders/domain/order_money.h"
#include "features/orders/domain/order_preview.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// Parses a fixture and stops the whole run when it is malformed. Otherwise a typing mistake would
// give an empty object, and rows that expect defaults, such as status waiting, would pass without
// testing anything.
QJsonObject objectOf(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

// Only JsonFormatError counts as a refusal. Another exception type passes through and fails the
// test, and a successful read gives false.
bool readFails(const QJsonObject &json)
{
    try {
        OrderPreview::fromJson(json);
    } catch (const JsonFormatError &) {
        return true;
    }
    return false;
}

// Mixes the forms a field may take: total and delivery_type are numbers sent as text, is_printed
// is a text in capitals, one option is a number, and the second item lacks a name and has price 0.
// readsASampleOrder depends on these details.
const QByteArray sampleOrder = R"({
    "id": 10482, "number": "TY-10482", "code": "A7K", "platform": "Trendyol Go",
    "platform_code": "trendyol", "restaurant": "Çınaraltı Köfte Salonu", "customer": "Ayşe Güneş",
    "phone": "+90 532 000 00 00", "address": "İstiklal Cd. No:5 Beyoğlu/İstanbul", "total": "412.50",
    "status": 1, "created_at": "2026-08-19 01:42:10", "is_printed": "TRUE", "note": "Soğansız olsun, çatal istemiyorum",
    "table_name": null, "delivery_type": "1", "accepted_at": "2026-08-19T01:44:59Z",
    "prepared_at": null, "can_reject": true, "platform_status": "Hazırlanıyor",
    "items": [
        {"name": "İskender", "quantity": 2, "price": 180.5, "options": ["Ekstra tereyağı", 12], "variant": "Büyük"},
        {"quantity": 3, "price": 0, "total": 90, "note": "Acısız"}
    ]
})";

} // namespace

class TestOrderPreview : public QObject {
    Q_OBJECT
private slots:
    void readsASampleOrder()
    {
        const OrderPreview order = OrderPreview::fromJson(objectOf(sampleOrder));
        QCOMPARE(order.id, 10482);
        QCOMPARE(order.number, u"TY-10482"_s);
        QCOMPARE(order.restaurant, u"Çınaraltı Köfte Salonu"_s);
        QCOMPARE(order.customer, u"Ayşe Güneş"_s);
        QCOMPARE(order.address, u"İstiklal Cd. No:5 Beyoğlu/İstanbul"_s);
        QCOMPARE(order.total, 412.5);
        QCOMPARE(order.status, OrderPreviewStatus::preparing);
        QCOMPARE(order.createdAt, u"19.08.2026 01:42"_s);
        // The sample has no key for the age, so this is the reader's default.
        QCOMPARE(order.ageLabel, u"Yeni"_s);
        QVERIFY(order.isPrinted);
        QCOMPARE(order.platformColor, QColor::fromRgba(0xFFEC691F));
        // An explicit null reads as an empty text and is not refused as a wrong kind.
        QCOMPARE(order.tableName, QString());
        QCOMPARE(order.deliveryType, 1);
        // Seconds are cut off, not rounded: 01:44:59 stays 01:44.
        QCOMPARE(order.acceptedAt, u"01:44"_s);
        QCOMPARE(order.preparedAt, QString());
        QVERIFY(order.canReject);
        QCOMPARE(order.platformStatus, u"Hazırlanıyor"_s);
        QCOMPARE(order.items.size(), 2);
        const OrderPreviewItem &first = order.items.at(0);
        QCOMPARE(first.name, u"İskender"_s);
        QCOMPARE(first.options, (QStringList{u"Ekstra tereyağı"_s, u"12"_s}));
        QCOMPARE(first.variant, u"Büyük"_s);
        // Quantity times unit price: 2 * 180.5 = 361.
        QCOMPARE(first.amount(), 361.0);
        const OrderPreviewItem &second = order.items.at(1);
        // The item has no name, so the default text stands in its place.
        QCOMPARE(second.name, u"Ürün"_s);
        // The price is 0, so it is worked out from the line's total: 90 / 3 = 30.
        QCOMPARE(second.unitPrice, 30.0);
        QCOMPARE(second.note, u"Acısız"_s);
    }

    // An order without a single key is still readable. The defaults set here are what the screen
    // would show, so a changed default text is a visible change.
    void fillsDefaultsOfAnEmptyOrder()
    {
        const OrderPreview order = OrderPreview::fromJson(QJsonObject{});
        QCOMPARE(order.id, 0);
        QCOMPARE(order.platform, u"Sipariş"_s);
        QCOMPARE(order.restaurant, u"VELNORA"_s);
        QCOMPARE(order.customer, u"Yeni Sipariş"_s);
        QCOMPARE(order.platformColor, QColor::fromRgba(0xFF111314));
        QCOMPARE(order.status, OrderPreviewStatus::waiting);
        QCOMPARE(order.createdAt, QString());
        QCOMPARE(order.acceptedAt, QString());
        QVERIFY(!order.isPrinted);
        QVERIFY(!order.canReject);
        QVERIFY(order.items.isEmpty());
        // null reads like an absent key
        const OrderPreview nulls = OrderPreview::fromJson(objectOf(R"({"customer": null, "items": null, "total": null})"));
        QCOMPARE(nulls.customer, u"Yeni Sipariş"_s);
        QVERIFY(nulls.items.isEmpty());
        QCOMPARE(nulls.total, 0.0);
    }

    // Qt Test calls the function with the _data suffix first and then runs the test of the same
    // name once per row. The JSON text itself serves as the row name, so a failure shows its
    // input.
    void mapsStatusNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<OrderPreviewStatus>("expected");
        // 5, 6, 7 and 9 mean cancelled, while 8, like numbers outside the range, falls back to
        // waiting. Fractions are cut off: 7.9 counts as 7 and is cancelled, whereas rounding to 8
        // would give waiting. A text holding a number is accepted, but true is not read as 1,
        // which would be preparing.
        const QList<std::pair<const char *, OrderPreviewStatus>> cases = {
            {R"({"status": 0})", OrderPreviewStatus::waiting},
            {R"({"status": 1})", OrderPreviewStatus::preparing},
            {R"({"status": 2})", OrderPreviewStatus::ready},
            {R"({"status": "3"})", OrderPreviewStatus::onWay},
            {R"({"status": 4})", OrderPreviewStatus::completed},
            {R"({"status": 5})", OrderPreviewStatus::cancelled},
            {R"({"status": 6})", OrderPreviewStatus::cancelled},
            {R"({"status": 7.9})", OrderPreviewStatus::cancelled},
            {R"({"status": 8})", OrderPreviewStatus::waiting},
            {R"({"status": 9})", OrderPreviewStatus::cancelled},
            {R"({"status": 10})", OrderPreviewStatus::waiting},
            {R"({"status": -1})", OrderPreviewStatus::waiting},
            {R"({"status": "hazır"})", OrderPreviewStatus::waiting},
            {R"({"status": true})", OrderPreviewStatus::waiting},
            {R"({})", OrderPreviewStatus::waiting},
        };
        for (const auto &[json, status] : cases)
            QTest::newRow(json) << QByteArray(json) << status;
    }
    void mapsStatusNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(OrderPreviewStatus, expected);
        QCOMPARE(OrderPreview::fromJson(objectOf(json)).status, expected);
    }

    // The three lists are filled in the order of allOrderPreviewStatuses, so one position stands
    // for the same status in each: position 3 is onWay, "Yolda" and 0xFF636E72. A new or moved
    // status means changing all the expected lists together.
    void labelsAndColoursStatuses()
    {
        const QList<OrderPreviewStatus> expectedOrder = {
            OrderPreviewStatus::waiting,   OrderPreviewStatus::preparing, OrderPreviewStatus::ready,
            OrderPreviewStatus::onWay,     OrderPreviewStatus::completed, OrderPreviewStatus::cancelled};
        QCOMPARE(allOrderPreviewStatuses(), expectedOrder);
        QStringList labels, names;
        QList<QRgb> colours;
        for (OrderPreviewStatus status : allOrderPreviewStatuses()) {
            labels << label(status);
            names << valueName(status);
            // Compared as packed ARGB values, so the alpha part, FF for full opacity, is checked
            // too.
            colours << color(status).rgba();
        }
        QCOMPARE(labels, (QStringList{u"Bekliyor"_s, u"Hazırlanıyor"_s, u"Hazır"_s, u"Yolda"_s, u"Tamamlandı"_s, u"İptal"_s}));
        QCOMPARE(names, (QStringList{u"waiting"_s, u"preparing"_s, u"ready"_s, u"onWay"_s, u"completed"_s, u"cancelled"_s}));
        QCOMPARE(colours, (QList<QRgb>{0xFFF59F00, 0xFF17A2B8, 0xFF0010F7, 0xFF636E72, 0xFF12B886, 0xFFE03131}));
    }

    void coloursPlatforms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("trendyol") << u"trendyol"_s << QRgb(0xFFEC691F);
        QTest::newRow("yemeksepeti") << u"yemeksepeti"_s << QRgb(0xFFFA0050);
        QTest::newRow("getir") << u"getir"_s << QRgb(0xFF5D3EBC);
        QTest::newRow("migros") << u"migros"_s << QRgb(0xFFF58223);
        QTest::newRow("masa_qr") << u"masa_qr"_s << QRgb(0xFFE10485);
        // Codes are matched with case, so the capital letter leads to the same fallback colour as
        // an empty or unlisted code.
        QTest::newRow("capital letter") << u"Trendyol"_s << QRgb(0xFF111314);
        QTest::newRow("empty") << QString() << QRgb(0xFF111314);
        QTest::newRow("other") << u"çiçeksepeti"_s << QRgb(0xFF111314);
    }
    void coloursPlatforms()
    {
        QFETCH(QString, code);
        QFETCH(QRgb, expected);
        QCOMPARE(orderPlatformColor(code).rgba(), expected);
        // The same code read from JSON must give the same colour, including the fallback for an
        // empty text.
        QCOMPARE(OrderPreview::fromJson(QJsonObject{{u"platform_code"_s, code}}).platformColor.rgba(), expected);
    }

    // The two flags follow different rules. is_printed also accepts the texts "1" and "TRUE", but
    // can_reject takes nothing except a real JSON true, so 1 and "true" leave the order not
    // rejectable. Numbers that cannot be read become 0 without an error.
    void readsLenientFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("canReject");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<double>("total");
        QTest::newRow("printed as text 1") << QByteArray(R"({"is_printed": "1"})") << true << false << qint64(0) << 0.0;
        QTest::newRow("printed as TRUE") << QByteArray(R"({"is_printed": "TRUE"})") << true << false << qint64(0) << 0.0;
        QTest::newRow("printed as 0") << QByteArray(R"({"is_printed": 0})") << false << false << qint64(0) << 0.0;
        QTest::newRow("reject as 1") << QByteArray(R"({"can_reject": 1})") << false << false << qint64(0) << 0.0;
        QTest::newRow("reject as text true") << QByteArray(R"({"can_reject": "true"})") << false << false << qint64(0) << 0.0;
        QTest::newRow("reject true") << QByteArray(R"({"can_reject": true})") << false << true << qint64(0) << 0.0;
        // Blanks around a number sent as text are ignored.
        QTest::newRow("id as text") << QByteArray(R"({"id": " 77 "})") << false << false << qint64(77) << 0.0;
        QTest::newRow("id as list") << QByteArray(R"({"id": [1]})") << false << false << qint64(0) << 0.0;
        QTest::newRow("total as word") << QByteArray(R"({"total": "yüz"})") << false << false << qint64(0) << 0.0;
        QTest::newRow("total as object") << QByteArray(R"({"total": {}})") << false << false << qint64(0) << 0.0;
    }
    void readsLenientFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, printed);
        QFETCH(bool, canReject);
        QFETCH(qint64, id);
        QFETCH(double, total);
        const OrderPreview order = OrderPreview::fromJson(objectOf(json));
        QCOMPARE(order.isPrinted, printed);
        QCOMPARE(order.canReject, canReject);
        QCOMPARE(order.id, id);
        QCOMPARE(order.total, total);
    }

    // Quantity is kept between 1 and 999. A price above zero is used as it is; otherwise the unit
    // price is the line's total divided by the quantity after that limit.
    void readsItemQuantityAndPrice_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("unitPrice");
        QTest::newRow("zero quantity") << QByteArray(R"({"quantity": 0, "price": 5})") << 1 << 5.0;
        QTest::newRow("negative quantity") << QByteArray(R"({"quantity": -4, "price": 5})") << 1 << 5.0;
        QTest::newRow("absent quantity") << QByteArray(R"({"price": 5})") << 1 << 5.0;
        // 1500 is lowered to 999 and does not make the item unreadable.
        QTest::newRow("too many") << QByteArray(R"({"quantity": 1500, "price": 5})") << 999 << 5.0;
        QTest::newRow("quantity as text") << QByteArray(R"({"quantity": "4", "price": "2.5"})") << 4 << 2.5;
        QTest::newRow("total over quantity") << QByteArray(R"({"quantity": 3, "price": 0, "total": 90})") << 3 << 30.0;
        QTest::newRow("absent price") << QByteArray(R"({"quantity": 3, "total": "90"})") << 3 << 30.0;
        // The limit has to be applied before the division: with quantity raised from 0 to 1 the
        // result is 90 / 1 = 90, not a division by zero.
        QTest::newRow("zero quantity divides by one") << QByteArray(R"({"quantity": 0, "total": 90})") << 1 << 90.0;
        // A negative price counts as missing, so 10 / 2 = 5 is used.
        QTest::newRow("negative price") << QByteArray(R"({"quantity": 2, "price": -3, "total": 10})") << 2 << 5.0;
        QTest::newRow("nothing") << QByteArray(R"({})") << 1 << 0.0;
    }
    void readsItemQuantityAndPrice()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, quantity);
        QFETCH(double, unitPrice);
        const OrderPreviewItem item = OrderPreviewItem::fromJson(objectOf(json));
        QCOMPARE(item.quantity, quantity);
        QCOMPARE(item.unitPrice, unitPrice);
    }

    // Options need not be texts. Whole numbers appear without decimals, so 12 gives "12" and not
    // "12.0", and true becomes a word.
    void turnsOptionsIntoTexts()
    {
        const OrderPreviewItem item = OrderPreviewItem::fromJson(objectOf(R"({"options": ["Acılı", 12, 2.5, true, 100]})"));
        QCOMPARE(item.options, (QStringList{u"Acılı"_s, u"12"_s, u"2.5"_s, u"true"_s, u"100"_s}));
    }

    // Each row has a single field of the wrong kind, and that is enough to refuse the order. This
    // is the strict side of the reader: a number where a text belongs is not converted, unlike the
    // entries of an options list.
    void refusesTextsAndListsOfTheWrongKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("number as number") << QByteArray(R"({"number": 10482})");
        QTest::newRow("customer as bool") << QByteArray(R"({"customer": false})");
        QTest::newRow("platform code as number") << QByteArray(R"({"platform_code": 3})");
        // A number of seconds is no substitute for a timestamp text, because the field is read as
        // text before its date is looked at.
        QTest::newRow("created at as number") << QByteArray(R"({"created_at": 1755567730})");
        QTest::newRow("note as object") << QByteArray(R"({"note": {}})");
        QTest::newRow("items as object") << QByteArray(R"({"items": {}})");
        QTest::newRow("items as text") << QByteArray(R"({"items": "yok"})");
        // One unreadable item refuses the whole order; it is not skipped with the others kept.
        QTest::newRow("item not an object") << QByteArray(R"({"items": [3]})");
        QTest::newRow("item name as number") << QByteArray(R"({"items": [{"name": 5}]})");
        QTest::newRow("options as text") << QByteArray(R"({"items": [{"options": "Acılı"}]})");
        QTest::newRow("variant as list") << QByteArray(R"({"items": [{"variant": []}]})");
    }
    void refusesTextsAndListsOfTheWrongKind()
    {
        QFETCH(QByteArray, json);
        QVERIFY(readFails(objectOf(json)));
    }

    // A timestamp with an offset is shown in UTC, and one without a zone keeps its clock time, so
    // the results do not depend on the time zone of the machine. A text that is not a valid
    // timestamp comes back unchanged from both the date and the time function.
    void showsServerTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("blank separator") << u"2026-08-19 01:42:10"_s << u"19.08.2026 01:42"_s << u"01:42"_s;
        QTest::newRow("T separator") << u"2026-08-19T01:42:10"_s << u"19.08.2026 01:42"_s << u"01:42"_s;
        // 01:42 minus three hours is 22:42 of the day before, so the date has to be taken after
        // the conversion.
        QTest::newRow("offset to UTC") << u"2026-08-19T01:42:10+03:00"_s << u"18.08.2026 22:42"_s << u"22:42"_s;
        // A negative offset is added: 22:30 plus two hours is 00:30, here also in the next year.
        QTest::newRow("negative offset") << u"2026-12-31T22:30:00-02:00"_s << u"01.01.2027 00:30"_s << u"00:30"_s;
        QTest::newRow("offset without colon") << u"2026-08-19T10:00+0530"_s << u"19.08.2026 04:30"_s << u"04:30"_s;
        QTest::newRow("Z") << u"2026-08-19T01:42:10Z"_s << u"19.08.2026 01:42"_s << u"01:42"_s;
        // Cut off to the minute; rounding up would move the order to the next day.
        QTest::newRow("fractions") << u"2026-08-19 23:59:59.999999"_s << u"19.08.2026 23:59"_s << u"23:59"_s;
        QTest::newRow("fractions with zone") << u"2026-03-01T00:15:00.5Z"_s << u"01.03.2026 00:15"_s << u"00:15"_s;
        QTest::newRow("no seconds") << u"2026-08-19 07:05"_s << u"19.08.2026 07:05"_s << u"07:05"_s;
        QTest::newRow("date only") << u"2026-08-19"_s << u"19.08.2026 00:00"_s << u"00:00"_s;
        QTest::newRow("leap day") << u"2028-02-29 12:00:00"_s << u"29.02.2028 12:00"_s << u"12:00"_s;
        QTest::newRow("not ISO") << u"19.08.2026"_s << u"19.08.2026"_s << u"19.08.2026"_s;
        // Not carried over into March: a day that does not exist makes the text invalid, and it is
        // shown as it came.
        QTest::newRow("impossible day") << u"2026-02-30 10:00"_s << u"2026-02-30 10:00"_s << u"2026-02-30 10:00"_s;
        QTest::newRow("hour 25") << u"2026-08-19 25:00"_s << u"2026-08-19 25:00"_s << u"2026-08-19 25:00"_s;
        QTest::newRow("trailing words") << u"2026-08-19 01:42 öğlen"_s << u"2026-08-19 01:42 öğlen"_s
                                        << u"2026-08-19 01:42 öğlen"_s;
        QTest::newRow("Turkish text") << u"Dün akşam"_s << u"Dün akşam"_s << u"Dün akşam"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void showsServerTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QCOMPARE(orderDisplayDate(text), date);
        QCOMPARE(orderDisplayTime(text), time);
        // One text goes into four fields because they are shown differently: created and rejected
        // with the date, accepted and prepared with the time alone.
        const OrderPreview order = OrderPreview::fromJson(
            QJsonObject{{u"created_at"_s, text}, {u"rejected_at"_s, text}, {u"accepted_at"_s, text}, {u"prepared_at"_s, text}});
        QCOMPARE(order.createdAt, date);
        QCOMPARE(order.rejectedAt, date);
        QCOMPARE(order.acceptedAt, time);
        QCOMPARE(order.preparedAt, time);
    }

    // Amounts are rounded to two decimals by the exact value stored in the double, and an exact
    // half goes away from zero. Dots group the thousands and a comma starts the decimals.
    void formatsMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << u"0,00 TL"_s;
        // A zero result carries no minus, whether the input was negative zero or an amount that
        // rounds to it, such as -0.001.
        QTest::newRow("negative zero") << -0.0 << u"0,00 TL"_s;
        QTest::newRow("whole") << 640.0 << u"640,00 TL"_s;
        QTest::newRow("thousands") << 1234.5 << u"1.234,50 TL"_s;
        QTest::newRow("millions") << 1234567.891 << u"1.234.567,89 TL"_s;
        // Grouping has to follow the rounding: 999.999 becomes 1000.00 first and needs its dot
        // after that.
        QTest::newRow("rounds into a thousand") << 999.999 << u"1.000,00 TL"_s;
        // 0.125 can be stored exactly, so this is a true half and goes up to 0,13; rounding halves
        // to the even digit would give 0,12.
        QTest::newRow("exact half goes up") << 0.125 << u"0,13 TL"_s;
        QTest::newRow("exact half of a large amount") << 1234567.125 << u"1.234.567,13 TL"_s;
        QTest::newRow("1.005 lies below the half") << 1.005 << u"1,00 TL"_s;
        // The stored value is slightly below 2.675. Multiplying by 100 first would yield exactly
        // 267.5 and round to 2,68, so the digits must come from the value itself.
        QTest::newRow("2.675 lies below the half") << 2.675 << u"2,67 TL"_s;
        QTest::newRow("8.345 lies above the half") << 8.345 << u"8,35 TL"_s;
        QTest::newRow("0.015 lies below the half") << 0.015 << u"0,01 TL"_s;
        QTest::newRow("999999.995 lies below the half") << 999999.995 << u"999.999,99 TL"_s;
        QTest::newRow("negative thousands") << -1234.5 << u"-1.234,50 TL"_s;
        QTest::newRow("negative exact half") << -0.125 << u"-0,13 TL"_s;
        QTest::newRow("negative below half") << -2.675 << u"-2,67 TL"_s;
        // The minus must not be counted as a digit when grouping, or a dot would follow it
        // directly.
        QTest::newRow("negative hundreds") << -640.0 << u"-640,00 TL"_s;
        // The double nearest to 0.005 lies slightly above it, so the amount rounds away from zero
        // and keeps its sign.
        QTest::newRow("negative half a cent lies above") << -0.005 << u"-0,01 TL"_s;
        QTest::newRow("tiny negative rounds to zero") << -0.001 << u"0,00 TL"_s;
        QTest::newRow("smallest negative") << -std::numeric_limits<double>::denorm_min() << u"0,00 TL"_s;
        QTest::newRow("smallest positive") << std::numeric_limits<double>::denorm_min() << u"0,00 TL"_s;
        // The largest double with a half: from 2^52 upwards neighbouring doubles are at least 1
        // apart. Scaling it by 100 would need more digits than a double holds.
        QTest::newRow("half of a large mantissa") << 4503599627370495.5 << u"4.503.599.627.370.495,50 TL"_s;
        QTest::newRow("two to the 53") << 9007199254740992.0 << u"9.007.199.254.740.992,00 TL"_s;
        // Neighbouring doubles are 2 apart here, and the last digit needs 17 significant digits to
        // show; 16 would lose the 2.
        QTest::newRow("1e16 + 2") << 1e16 + 2 << u"10.000.000.000.000.002,00 TL"_s;
        // Beyond the range of a 64-bit integer, so the amount cannot be passed through one on its
        // way to text.
        QTest::newRow("1e22") << 1e22 << u"10.000.000.000.000.000.000.000,00 TL"_s;
        QTest::newRow("negative 1e22") << -1e22 << u"-10.000.000.000.000.000.000.000,00 TL"_s;
        // All 309 digits before the comma are expected exactly, which rules out a fixed short
        // buffer and filling up with zeros after the leading digits.
        QTest::newRow("largest double") << std::numeric_limits<double>::max()
                                        << u"179.769.313.486.231.570.814.527.423.731.704.356.798.070.567.525.844.996.598.917.476.803.157.260.780.028.538.760.589.558.632.766.878.171.540.458.953.514.382.464.234.321.326.889.464.182.768.467.546.703.537.516.986.049.910.576.551.282.076.245.490.090.389.328.944.075.868.508.455.133.942.304.583.236.903.222.948.165.808.559.332.123.348.274.797.826.204.144.723.168.738.177.180.919.299.881.250.404.026.184.124.858.368,00 TL"_s;
    }
    // Compares the complete text, so sign, grouping, decimals and currency are checked together.
    void formatsMoney()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatOrderMoney(amount), expected);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestOrderPreview)
#include "tst_order_preview.moc"
