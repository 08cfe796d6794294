/*
 * Checks how orders and tickets become receipt data. Each test builds an input in memory, passes
 * it through one of the conversion functions and compares the resulting fields with literal
 * values. Preview orders share one fixture, while open and closed tickets are built inside their
 * own test. Note cleaning and option splitting run from data tables, so a new case there needs
 * just another row. The tests share no state and can run in any order.
 */
#include "features/printing/domain/receipt_sources.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;
using namespace velnora::receipt_sources;

namespace {

// Builds a fresh order by value, so a test can change its copy without affecting another. Its two
// lines add up to 3 × 12.5 + 2 × 15 = 67.5, while the total is 100, which lets a test tell a
// computed sum from a copied total.
OrderPreview orderWith(const QString &platformCode)
{
    OrderPreview order;
    order.code = QStringLiteral("Q12");
    order.number = QStringLiteral("991");
    order.platform = QStringLiteral("Masa QR");
    order.platformCode = platformCode;
    order.restaurant = QStringLiteral("Lezzet Durağı");
    order.customer = QStringLiteral("Masa 7 müşterisi");
    order.tableName = QStringLiteral("Masa 7");
    order.phone = QStringLiteral("-");
    order.note = QStringLiteral("QR Masa Siparişi #5\nAcısız olsun");
    order.createdAt = QStringLiteral("19.08.2026 13:05");
    order.total = 100; // differs from the line sum on purpose
    OrderPreviewItem first;
    first.name = QStringLiteral("Pide");
    first.quantity = 3;
    first.unitPrice = 12.5;
    first.options = {QStringLiteral("Kaşarlı"), QString()};
    OrderPreviewItem second;
    second.name = QStringLiteral("Çay");
    second.quantity = 2;
    second.unitPrice = 15;
    order.items = {first, second};
    return order;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Because Q_OBJECT is used in a .cpp file, the generated .moc has to be
// included after the class.
class TestReceiptSources : public QObject {
    Q_OBJECT
private slots:
    // The column names and types must match the QFETCH calls in cleansTicketNotes, which runs once
    // per row.
    void cleansTicketNotes_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("cleaned");
        // The marker line goes, the label before the customer's text is cut off, the rest is
        // trimmed and the blank lines leave no trailing line feed.
        QTest::newRow("marker, customer note, blank line")
            << "QR Masa Siparişi #1042\r\nMüşteri Notu:  Soğansız olsun\n\n" << "Soğansız olsun";
        QTest::newRow("only markers and blanks") << "QR Masa Siparişi #1\n  \r\rQR Masa Siparişi #2" << "";
        // The label is matched with its exact letter case, so this line passes through whole.
        QTest::newRow("other letter case kept") << "müşteri notu: aynen" << "müşteri notu: aynen";
        QTest::newRow("lines trimmed and joined") << "  Kapı zili bozuk \r\n\r\n Arayın  " << "Kapı zili bozuk\nArayın";
        // A label with nothing after it yields no line at all, so the result doesn't start with a
        // line feed.
        QTest::newRow("empty customer note dropped") << "Müşteri Notu:   \nİkinci satır" << "İkinci satır";
        // The marker counts only at the start of a line; elsewhere it is treated as ordinary text.
        QTest::newRow("marker in the middle of a line kept") << "Not QR Masa Siparişi #3" << "Not QR Masa Siparişi #3";
        QTest::newRow("empty") << "" << "";
    }
    void cleansTicketNotes()
    {
        QFETCH(QString, note);
        QFETCH(QString, cleaned);
        QCOMPARE(tableOrderNote(note), cleaned);
    }

    void splitsTicketOptions_data()
    {
        QTest::addColumn<QString>("optionNames");
        QTest::addColumn<QStringList>("options");
        // Commas and line feeds both separate options. Each piece is trimmed and empty ones are
        // dropped, but the space inside "Ekstra Peynir" stays.
        QTest::newRow("comma, line feeds, spaces") << "Acılı,Ekstra Peynir\n\n Sumak," << QStringList{"Acılı", "Ekstra Peynir", "Sumak"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only separators") << " , \n," << QStringList{};
    }
    void splitsTicketOptions()
    {
        QFETCH(QString, optionNames);
        QFETCH(QStringList, options);
        TicketItem item;
        item.productName = QStringLiteral("Gözleme");
        item.variantName = QStringLiteral("Büyük");
        item.optionNames = optionNames;
        item.quantity = 2;
        item.total = 180;
        item.note = QStringLiteral("Sıcak");
        const ReceiptLine line = ticketLine(item);
        QCOMPARE(line.options, options);
        // The amount is the item's total, 180, and isn't multiplied by the quantity of 2. The
        // extra parentheses keep the macro from splitting the braced initialiser at its commas.
        QCOMPARE(line, (ReceiptLine{QStringLiteral("Gözleme"), 2, 180, QStringLiteral("Büyük"), options, QStringLiteral("Sıcak")}));
    }

    void tableQrOrder()
    {
        const PrinterSettings settings = PrinterSettings::defaults();
        OrderPreview order = orderWith(QStringLiteral("masa_qr"));
        TableReceiptData data = tableReceiptFromOrder(order, settings);
        QCOMPARE(data.businessName, QStringLiteral("Lezzet Durağı"));
        QCOMPARE(data.tableName, QStringLiteral("Masa 7"));
        QCOMPARE(data.orderCode, QStringLiteral("Q12"));
        QCOMPARE(data.dateText, QStringLiteral("19.08.2026 13:05"));
        // The fixture's note still holds its marker line here, unlike the open ticket's note in
        // tickets(), which comes out cleaned.
        QCOMPARE(data.note, order.note); // not cleaned
        QCOMPARE(data.lines.size(), 2);
        // Line amount is quantity times unit price: 3 × 12.5 = 37.5. Adding 2 × 15 for the second
        // line gives the subtotal of 67.5, while the total is taken from the order.
        QCOMPARE(data.lines.first().amount, 37.5);
        QCOMPARE(data.subtotal, 67.5);
        QCOMPARE(data.total, 100.0);

        // Names made up only of spaces count as missing: the table name falls back to the
        // customer, and the business name no longer comes from the order.
        order.tableName = QStringLiteral("   ");
        order.restaurant = QStringLiteral("  ");
        data = tableReceiptFromOrder(order, settings);
        QCOMPARE(data.tableName, QStringLiteral("Masa 7 müşterisi"));
        QCOMPARE(data.businessName, QStringLiteral("VELNORA"));
    }

    void onlineOrder()
    {
        OrderPreview order = orderWith(QStringLiteral("getir"));
        order.deliveryType = 1;
        OnlineReceiptData data = onlineReceiptFromOrder(order, PrinterSettings::defaults());
        QCOMPARE(data.platformName, QStringLiteral("Masa QR"));
        QCOMPARE(data.platformCode, QStringLiteral("getir"));
        QCOMPARE(data.orderNumber, QStringLiteral("991"));
        QCOMPARE(data.customerName, QStringLiteral("Masa 7 müşterisi"));
        QCOMPARE(data.phone, QStringLiteral("-"));
        QCOMPARE(data.deliveryText, QStringLiteral("Restoran kuryesi"));
        QCOMPARE(data.total, 100.0); // the order's total, not the line sum
        // Only the delivery type changes between the two conversions, so the different courier
        // text must come from it: 1 gives the restaurant's courier, 2 the platform's.
        order.deliveryType = 2;
        QCOMPARE(onlineReceiptFromOrder(order, PrinterSettings::defaults()).deliveryText, QStringLiteral("Platform kuryesi"));
    }

    void tickets()
    {
        // A business name other than the default shows that the ticket receipt takes its heading
        // from the settings.
        PrinterSettingsChanges changes;
        changes.businessName = QStringLiteral("Köşe Kahvesi");
        const PrinterSettings settings = PrinterSettings::defaults().copyWith(changes);
        TicketSnapshot snapshot;
        snapshot.table.name = QStringLiteral("Salon 3");
        TicketOrder order;
        order.orderCode = QStringLiteral("AD-77");
        order.openedAt = QStringLiteral("2026-08-19T10:00:00Z");
        order.note = QStringLiteral("QR Masa Siparişi #9\nMüşteri Notu: Şekersiz");
        // Subtotal and total differ, so mixing up the two fields would fail the comparisons below.
        // The single item also adds up to 300, not 270.
        order.subtotal = 300;
        order.total = 270;
        snapshot.order = order;
        TicketItem item;
        item.productName = QStringLiteral("Menemen");
        item.quantity = 1;
        item.total = 300;
        snapshot.items = {item};
        const TableReceiptData open = tableReceiptFromSnapshot(snapshot, settings);
        QCOMPARE(open.businessName, QStringLiteral("Köşe Kahvesi"));
        QCOMPARE(open.tableName, QStringLiteral("Salon 3"));
        QCOMPARE(open.dateText, QStringLiteral("2026-08-19T10:00:00Z")); // exactly as sent
        QCOMPARE(open.note, QStringLiteral("Şekersiz"));
        QCOMPARE(open.subtotal, 300.0);
        QCOMPARE(open.total, 270.0);

        // A closed ticket carries its own table name, where the open one takes it from the
        // snapshot's table. With no items set the receipt has no lines, yet the total is still the
        // ticket's 45.
        TicketReceipt closed;
        closed.ticket.orderCode = QStringLiteral("AD-78");
        closed.ticket.tableName = QStringLiteral("Teras 1");
        closed.ticket.openedAt = QStringLiteral("19.08.2026");
        closed.ticket.subtotal = 50;
        closed.ticket.total = 45;
        const TableReceiptData past = tableReceiptFromClosedTicket(closed, settings);
        QCOMPARE(past.tableName, QStringLiteral("Teras 1"));
        QCOMPARE(past.orderCode, QStringLiteral("AD-78"));
        QCOMPARE(past.dateText, QStringLiteral("19.08.2026"));
        QVERIFY(past.lines.isEmpty());
        QCOMPARE(past.total, 45.0);
    }
};

VELNORA_TEST_MAIN(TestReceiptSources)
#include "tst_receipt_sources.moc"
