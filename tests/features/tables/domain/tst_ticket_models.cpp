/*
 * Tests the ticket models in three ways: what JSON they accept, whether a snapshot survives being
 * written and read back, and whether the copyWith() methods change only what they are given. Most
 * tests start from `sampleSnapshot`, parsed by objectOf(); withValue() then alters a single place
 * in it, and snapshotFails() tells whether the result is refused. Numbers are read loosely, while
 * texts, booleans, lists and objects must have the right type.
 */
#include "core/json/json_format_error.h"
#include "features/tables/domain/ticket_models.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// A fixture that does not parse stops the program, because the empty object it would otherwise
// give could be refused for the wrong reason and let a failure test pass.
QJsonObject objectOf(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

// (A "//" in a raw string confuses moc: the address below escapes its slashes.)
// The snapshot of table "Bahçe 3" with an order opened offline, two lines and a payment.
const QByteArray sampleSnapshot = R"({
    "table": {"id": 3, "name": "Bahçe 3", "capacity": "4", "rank": 2},
    "order": {"id": -1755567730123456, "table_id": 3, "order_code": "ADS-0042", "person_count": 2,
              "waiter_name": "Şükrü Öztürk", "note": "Doğum günü, ışıkları kısın", "subtotal": 410.5,
              "discount_total": "10", "paid_total": 100, "total": 400.5, "remaining": 300.5,
              "opened_at": "2026-08-19 19:05:00"},
    "items": [
        {"id": 11, "product_id": 7, "product_name": "Adana Dürüm", "variant_id": 2, "variant_name": "Acılı",
         "option_ids": [4, "5"], "option_names": "Közlenmiş biber, Soğan", "option_total": 15, "quantity": 2,
         "unit_price": 165.25, "total": 330.5, "note": "Az pişmiş", "is_paid": true},
        {"id": -1755567731000001, "product_id": 9, "product_name": "Künefe", "variant_id": null,
         "quantity": 1, "unit_price": 80, "total": 80}
    ],
    "payments": [{"id": 5, "payment_type": "credit_card", "amount": "100", "created_at": "2026-08-19 19:30:00"}],
    "empty_tables": [{"id": 4, "name": "Salon İç 1"}, {"id": 5, "name": "Teras Güney"}],
    "catalog": {
        "categories": [{"id": 1, "title": "Izgaralar", "rank": 1}],
        "products": [
            {"id": 7, "category_id": 1, "category_name": "Izgaralar", "title": "Adana Dürüm",
             "image_url": "https:\/\/cdn.example/adana.png", "price": 150, "option_category_ids": [3],
             "variants": [{"id": 2, "title": "Acılı", "price": 150.25}]},
            {"id": 9, "category_id": 1, "category_name": "Tatlılar", "title": "Künefe", "price": "80.00"}
        ],
        "option_categories": [{"id": 3, "title": "Ekstralar", "max_selection": 2,
                               "options": [{"id": 4, "title": "Közlenmiş biber", "price": 7.5},
                                           {"id": 5, "title": "Soğan", "price": 7.5}]}]
    }
})";

// Returns a changed copy and leaves the caller's object as it was. Each level takes out the child,
// lets the recursion change it and stores it back. For items, 0, unit_price it takes the items
// list, changes unit_price in element 0 and puts the list back. The path must start and end with a
// name, and a list index in it must exist.
QJsonObject withValue(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
    // Sets (or with an undefined value removes) the member at `path`; a number in the path
    // selects a list element.
    if (path.size() == 1) {
        if (value.isUndefined())
            object.remove(path.first());
        else
            object.insert(path.first(), value);
        return object;
    }
    // At least two parts are left here, so at(1) exists. Whether the key holds a list is decided
    // by the part after it: a number means an index.
    const QString key = path.first();
    bool isIndex = false;
    const int index = path.at(1).toInt(&isIndex);
    if (isIndex) {
        QJsonArray array = object.value(key).toArray();
        // Skips two parts, the list name and the index, where the object branch below skips only
        // the key.
        array[index] = withValue(array.at(index).toObject(), path.mid(2), value);
        object.insert(key, array);
    } else {
        object.insert(key, withValue(object.value(key).toObject(), path.mid(1), value));
    }
    return object;
}

// Counts only JsonFormatError as a refusal, so any other exception still fails the test that calls
// this.
bool snapshotFails(const QJsonObject &json)
{
    try {
        TicketSnapshot::fromJson(json);
    } catch (const JsonFormatError &) {
        return true;
    }
    return false;
}

} // namespace

class TestTicketModels : public QObject {
    Q_OBJECT
private slots:
    void readsASampleSnapshot()
    {
        const TicketSnapshot snapshot = TicketSnapshot::fromJson(objectOf(sampleSnapshot));
        QCOMPARE(snapshot.table.name, u"Bahçe 3"_s);
        // The fixture gives the capacity as the text "4"; the discount below is text as well.
        QCOMPARE(snapshot.table.capacity, 4);
        QVERIFY(snapshot.order);
        // The id has 16 digits but stays below 2^53, about 9.0e15, so it is exact even when a JSON
        // number is held as a double.
        QCOMPARE(snapshot.order->id, -1755567730123456);
        QCOMPARE(snapshot.order->waiterName, u"Şükrü Öztürk"_s);
        QCOMPARE(snapshot.order->discountTotal, 10.0);
        QCOMPARE(snapshot.order->openedAt, u"2026-08-19 19:05:00"_s);
        QCOMPARE(snapshot.items.size(), 2);
        const TicketItem &first = snapshot.items.at(0);
        QCOMPARE(first.variantId, std::optional<qint64>(2));
        // The list mixes a number and a text, 4 and "5", and both must become ids.
        QCOMPARE(first.optionIds, (QList<qint64>{4, 5}));
        QCOMPARE(first.optionNames, u"Közlenmiş biber, Soğan"_s);
        QVERIFY(first.isPaid);
        const TicketItem &second = snapshot.items.at(1);
        QCOMPARE(second.id, -1755567731000001);
        // The second line has an explicit null for variant_id and no variant_name or is_paid at
        // all: the first gives no value, the others an empty text and false.
        QCOMPARE(second.variantId, std::nullopt);
        QCOMPARE(second.variantName, QString());
        QVERIFY(!second.isPaid);
        QCOMPARE(snapshot.payments.at(0).amount, 100.0);
        QCOMPARE(snapshot.emptyTables.at(0).name, u"Salon İç 1"_s);
        // In JSON an escaped slash means a plain one, so the address is expected without
        // backslashes.
        QCOMPARE(snapshot.catalog.products.at(0).imageUrl, std::optional<QString>(u"https://cdn.example/adana.png"_s));
        QCOMPARE(snapshot.catalog.products.at(1).imageUrl, std::nullopt);
        QCOMPARE(snapshot.catalog.products.at(1).price, 80.0);
        QCOMPARE(snapshot.catalog.optionCategories.at(0).options.at(1).title, u"Soğan"_s);
    }

    // What the offline cache does: write, keep as text, read back.
    void roundTripsThroughTheCache_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject sample = objectOf(sampleSnapshot);
        QTest::newRow("sample") << sample;
        // Undefined takes the member out, while Null in the next row keeps the key with a null
        // value. Both must read as having no order.
        QTest::newRow("no order") << withValue(sample, {u"order"_s}, QJsonValue::Undefined);
        QTest::newRow("null order") << withValue(sample, {u"order"_s}, QJsonValue::Null);
        // A table name and an empty catalogue are all that a snapshot needs.
        QTest::newRow("bare") << objectOf(R"({"table": {"name": "Masa 1"}, "catalog": {}})");
        // 0.1 + 0.2 is stored as 0.30000000000000004, which takes 17 digits to write. Rounding it,
        // or 1e-7, on the way out would make the snapshot read back unequal.
        QTest::newRow("odd reals") << withValue(withValue(sample, {u"order"_s, u"total"_s}, 0.1 + 0.2),
                                                {u"items"_s, u"0"_s, u"unit_price"_s}, 1e-7);
    }
    void roundTripsThroughTheCache()
    {
        QFETCH(QJsonObject, json);
        const TicketSnapshot snapshot = TicketSnapshot::fromJson(json);
        // Goes through the JSON object alone first, then through text, so a failure shows whether
        // the members or their written form are at fault.
        QCOMPARE(TicketSnapshot::fromJson(snapshot.toJson()), snapshot);
        const QByteArray text = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact);
        QCOMPARE(TicketSnapshot::fromJson(QJsonDocument::fromJson(text).object()), snapshot);
        // The text written with the catalogue's own text given is the same, byte for byte.
        const QByteArray catalogText = QJsonDocument(snapshot.catalog.toJson()).toJson(QJsonDocument::Compact);
        QCOMPARE(snapshot.toJsonText(catalogText), text);
    }

    // Members absent from the input must still be written: optional values as null, texts as "",
    // lists as [] and the id as 0.
    void writesDefaultsAndNones()
    {
        const TicketSnapshot snapshot = TicketSnapshot::fromJson(objectOf(R"({
            "table": {"name": "Masa 1"}, "catalog": {"products": [{"category_name": "Çorbalar", "title": "Mercimek"}]},
            "items": [{"product_name": "Mercimek"}]})"));
        QVERIFY(!snapshot.order);
        const QJsonObject json = snapshot.toJson();
        // An absent key would read as Undefined, for which isNull() is false, so this also proves
        // that the key is there.
        QVERIFY(json.value(u"order").isNull());
        const QJsonObject item = json.value(u"items").toArray().at(0).toObject();
        QVERIFY(item.value(u"variant_id").isNull());
        // QJsonValue compares types too, so a null or a missing member would not equal this empty
        // text.
        QCOMPARE(item.value(u"variant_name"), QJsonValue(u""_s));
        QCOMPARE(item.value(u"option_names"), QJsonValue(u""_s));
        QCOMPARE(item.value(u"note"), QJsonValue(u""_s));
        QCOMPARE(item.value(u"is_paid"), QJsonValue(false));
        QCOMPARE(item.value(u"option_ids"), QJsonValue(QJsonArray{}));
        const QJsonObject product = json.value(u"catalog").toObject().value(u"products").toArray().at(0).toObject();
        QVERIFY(product.value(u"image_url").isNull());
        QCOMPARE(json.value(u"table").toObject().value(u"id"), QJsonValue(0));
        QCOMPARE(json.value(u"empty_tables"), QJsonValue(QJsonArray{}));
        // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing all of them
        // also shows that nothing else is written.
        QCOMPARE(json.value(u"catalog").toObject().keys(),
                 (QStringList{u"categories"_s, u"option_categories"_s, u"products"_s}));
    }

    // Text is parsed and a fraction is cut off, 2.9 giving 2; a word, a boolean and null all give
    // 0 instead of being refused.
    void readsNumbersLeniently_data()
    {
        QTest::addColumn<QJsonValue>("quantity");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text") << QJsonValue(u"3"_s) << qint64(3);
        QTest::newRow("real") << QJsonValue(2.9) << qint64(2);
        QTest::newRow("word") << QJsonValue(u"abc"_s) << qint64(0);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
        // A default QJsonValue is Null, not Undefined, so the key is present in this row.
        QTest::newRow("null") << QJsonValue() << qint64(0);
    }
    void readsNumbersLeniently()
    {
        QFETCH(QJsonValue, quantity);
        QFETCH(qint64, expected);
        // The product name has to be there because a line without one is refused, whatever its
        // quantity.
        const TicketItem item = TicketItem::fromJson({{u"product_name"_s, u"Çay"_s}, {u"quantity"_s, quantity}});
        QCOMPARE(item.quantity, expected);
        const TicketPayment payment = TicketPayment::fromJson({{u"payment_type"_s, u"cash"_s}, {u"amount"_s, u"12.5"_s}});
        QCOMPARE(payment.amount, 12.5);
    }

    // Only an absent or null id means "no variant". A word is read like other numbers and gives 0,
    // which is a value and must not be confused with none.
    void readsVariantIds_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << std::optional<qint64>();
        QTest::newRow("null") << QJsonValue() << std::optional<qint64>();
        QTest::newRow("number") << QJsonValue(8) << std::optional<qint64>(8);
        QTest::newRow("text") << QJsonValue(u"8"_s) << std::optional<qint64>(8);
        QTest::newRow("word") << QJsonValue(u"x"_s) << std::optional<qint64>(0);
    }
    void readsVariantIds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<qint64>, expected);
        QJsonObject json{{u"product_name"_s, u"Lahmacun"_s}};
        // For the Undefined row the key is left out, which is how absence is tested.
        if (!value.isUndefined())
            json.insert(u"variant_id"_s, value);
        QCOMPARE(TicketItem::fromJson(json).variantId, expected);
    }

    // Each row names one place in the sample and what to put there: Undefined removes the member,
    // anything else replaces it.
    void refusesSnapshotsOfTheWrongShape_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QJsonValue>("value");
        // The QJsonValue parameter converts numbers, texts and lists alike. Streaming them
        // straight into the row would fail, as Qt Test wants the exact type of the column.
        const auto row = [](const char *name, QStringList path, QJsonValue value) {
            QTest::newRow(name) << path << value;
        };
        row("no table", {u"table"_s}, QJsonValue::Undefined);
        row("null table", {u"table"_s}, QJsonValue::Null);
        row("no catalog", {u"catalog"_s}, QJsonValue::Undefined);
        row("catalog as list", {u"catalog"_s}, QJsonArray{});
        // An order may be null or absent, as the cache rows show, but a value of another type is
        // refused.
        row("order as number", {u"order"_s}, 5);
        row("table without name", {u"table"_s, u"name"_s}, QJsonValue::Undefined);
        row("order without code", {u"order"_s, u"order_code"_s}, QJsonValue::Undefined);
        row("waiter as number", {u"order"_s, u"waiter_name"_s}, 7);
        row("line without product name", {u"items"_s, u"1"_s, u"product_name"_s}, QJsonValue::Undefined);
        // Booleans are not read loosely as numbers are: neither 1 nor the text "true" stands for
        // true.
        row("paid flag as 1", {u"items"_s, u"0"_s, u"is_paid"_s}, 1);
        row("paid flag as text", {u"items"_s, u"0"_s, u"is_paid"_s}, u"true"_s);
        row("option ids as text", {u"items"_s, u"0"_s, u"option_ids"_s}, u"4,5"_s);
        row("line note as list", {u"items"_s, u"0"_s, u"note"_s}, QJsonArray{});
        row("items as object", {u"items"_s}, QJsonObject{});
        row("payment type missing", {u"payments"_s, u"0"_s, u"payment_type"_s}, QJsonValue::Undefined);
        row("empty tables as text", {u"empty_tables"_s}, u"yok"_s);
        row("empty table name null", {u"empty_tables"_s, u"1"_s, u"name"_s}, QJsonValue::Null);
        row("image url as number", {u"catalog"_s, u"products"_s, u"0"_s, u"image_url"_s}, 3);
        row("variant without title", {u"catalog"_s, u"products"_s, u"0"_s, u"variants"_s, u"0"_s, u"title"_s},
            QJsonValue::Undefined);
        row("option title as number",
            {u"catalog"_s, u"option_categories"_s, u"0"_s, u"options"_s, u"1"_s, u"title"_s}, 5);
        row("category without title", {u"catalog"_s, u"categories"_s, u"0"_s, u"title"_s}, QJsonValue::Undefined);
    }
    void refusesSnapshotsOfTheWrongShape()
    {
        QFETCH(QStringList, path);
        QFETCH(QJsonValue, value);
        const QJsonObject sample = objectOf(sampleSnapshot);
        // The unchanged sample must read first; otherwise the rows could pass for a reason other
        // than their own change.
        QVERIFY(!snapshotFails(sample));
        QVERIFY(snapshotFails(withValue(sample, path, value)));
    }

    void refusesListElementsThatAreNotObjects()
    {
        QJsonObject json = objectOf(sampleSnapshot);
        // The list is changed by hand because the paths of withValue() end in a member name and
        // cannot replace a whole element. The sample's payment stays in front, so only the added
        // number can cause the refusal.
        QJsonArray payments = json.value(u"payments").toArray();
        payments.append(12);
        json.insert(u"payments"_s, payments);
        QVERIFY(snapshotFails(json));
    }

    void copiesSnapshots()
    {
        const TicketSnapshot snapshot = TicketSnapshot::fromJson(objectOf(sampleSnapshot));
        TicketOrder otherOrder = *snapshot.order;
        otherOrder.note = u"Değişti"_s;

        // When both are given, clearOrder wins over the order. An unset order means "keep", so
        // clearing needs a flag of its own.
        const TicketSnapshot cleared = snapshot.copyWith({.clearOrder = true, .order = otherOrder});
        QVERIFY(!cleared.order);
        QCOMPARE(cleared.items, snapshot.items);

        // An empty list that is given replaces the items, unlike a list that is not given, which
        // keeps them.
        const TicketSnapshot replaced = snapshot.copyWith({.items = QList<TicketItem>{}, .order = otherOrder});
        QCOMPARE(replaced.order->note, u"Değişti"_s);
        QVERIFY(replaced.items.isEmpty());
        QCOMPARE(replaced.payments, snapshot.payments);
        QCOMPARE(replaced.table, snapshot.table);
        QCOMPARE(replaced.emptyTables, snapshot.emptyTables);
        QCOMPARE(replaced.catalog, snapshot.catalog);

        QCOMPARE(snapshot.copyWith({}), snapshot);
    }

    void copiesOrdersAndLines()
    {
        const TicketSnapshot snapshot = TicketSnapshot::fromJson(objectOf(sampleSnapshot));
        // The 0.0 for `remaining` is a given value and must be taken, not read as unset.
        const TicketOrder order = snapshot.order->copyWith({.paidTotal = 400.5, .remaining = 0.0});
        // Built from the original with just the two changes, so the comparison also proves that
        // the other fields are kept.
        TicketOrder expectedOrder = *snapshot.order;
        expectedOrder.paidTotal = 400.5;
        expectedOrder.remaining = 0;
        QCOMPARE(order, expectedOrder);

        // The line's new total is an argument of its own, ahead of the optional changes. Here one
        // unit at 165.25 is left of two, so the total goes from 330.5 to 165.25.
        const TicketItem line = snapshot.items.at(0).copyWith(165.25, {.quantity = 1});
        TicketItem expectedLine = snapshot.items.at(0);
        expectedLine.quantity = 1;
        expectedLine.total = 165.25;
        QCOMPARE(line, expectedLine);

        // Sets a variant and options on a line that had none, while its id, product name and paid
        // flag must stay.
        const TicketItem changed = snapshot.items.at(1).copyWith(
            95, {.note = u"Kaymaklı"_s, .optionIds = QList<qint64>{6}, .optionNames = u"Kaymak"_s, .optionTotal = 15.0,
                 .unitPrice = 95.0, .variantId = 3, .variantName = u"Fıstıklı"_s});
        QCOMPARE(changed.id, snapshot.items.at(1).id);
        QCOMPARE(changed.productName, u"Künefe"_s);
        QCOMPARE(changed.variantId, std::optional<qint64>(3));
        QCOMPARE(changed.variantName, u"Fıstıklı"_s);
        QCOMPARE(changed.optionIds, (QList<qint64>{6}));
        QCOMPARE(changed.note, u"Kaymaklı"_s);
        QCOMPARE(changed.total, 95.0);
        QCOMPARE(changed.isPaid, false);
    }

    void readsPastTickets()
    {
        // The id and subtotal are texts, and salon, note and items are left out, so one receipt
        // covers loose numbers and defaults together.
        const QJsonObject json = objectOf(R"({
            "ticket": {"id": "31", "order_code": "ADS-0031", "table_name": "Teras 2", "person_count": 3,
                       "subtotal": "250", "discount_total": 0, "total": 250, "opened_at": "2026-08-18 12:00:00",
                       "closed_at": "2026-08-18 13:10:00"},
            "payments": [{"id": 1, "payment_type": "multinet", "amount": 250}]})");
        const TicketReceipt receipt = TicketReceipt::fromJson(json);
        QCOMPARE(receipt.ticket.id, 31);
        // A missing salon gives no value, whereas the missing note gives an empty text.
        QCOMPARE(receipt.ticket.salonName, std::nullopt);
        QCOMPARE(receipt.ticket.note, QString());
        QCOMPARE(receipt.ticket.subtotal, 250.0);
        QCOMPARE(receipt.ticket.closedAt, u"2026-08-18 13:10:00"_s);
        QVERIFY(receipt.items.isEmpty());
        QCOMPARE(receipt.payments.at(0).paymentType, u"multinet"_s);

        // An order code and a table name are enough for a summary; the salon is added to show that
        // it is kept when present.
        const PastTicketSummary withSalon = PastTicketSummary::fromJson(
            {{u"order_code"_s, u"ADS-1"_s}, {u"table_name"_s, u"Bahçe 1"_s}, {u"salon_name"_s, u"Kış Bahçesi"_s}});
        QCOMPARE(withSalon.salonName, std::optional<QString>(u"Kış Bahçesi"_s));
    }

    // Each row is a whole receipt with one fault. The last has a good ticket, so its refusal comes
    // from the empty line without a product name.
    void refusesPastTicketsOfTheWrongShape_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no ticket") << QByteArray(R"({"items": []})");
        QTest::newRow("no table name") << QByteArray(R"({"ticket": {"order_code": "A"}})");
        QTest::newRow("no order code") << QByteArray(R"({"ticket": {"table_name": "Bahçe"}})");
        QTest::newRow("salon as number") << QByteArray(R"({"ticket": {"order_code": "A", "table_name": "B", "salon_name": 2}})");
        QTest::newRow("closed at as number") << QByteArray(R"({"ticket": {"order_code": "A", "table_name": "B", "closed_at": 2}})");
        QTest::newRow("line without product") << QByteArray(R"({"ticket": {"order_code": "A", "table_name": "B"}, "items": [{}]})");
    }
    void refusesPastTicketsOfTheWrongShape()
    {
        QFETCH(QByteArray, json);
        // objectOf() stops the program on a malformed row, so the exception can come only from the
        // reading.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, TicketReceipt::fromJson(objectOf(json)));
    }
};

VELNORA_TEST_GUILESS_MAIN(TestTicketModels)
#include "tst_ticket_models.moc"
