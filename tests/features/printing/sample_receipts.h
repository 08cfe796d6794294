/*
 * Builds filled-in receipts for the printing tests, one for a table and one for an online order.
 * Both take their lines from a short fixed menu and go round it again when more are asked for, so
 * a test can make a receipt as long as it needs. The sums are worked out from the chosen lines and
 * therefore follow the line count.
 */
#pragma once

// Receipts of a small Turkish restaurant, with every Turkish letter among them.

#include "features/printing/domain/receipt_data.h"

namespace velnora::test {

inline const QString turkishLetters = QStringLiteral("çğıİöşüÇĞÖŞÜ");

inline TableReceiptData sampleTableReceipt(int lineCount = 4)
{
    TableReceiptData data;
    data.businessName = QStringLiteral("Çınaraltı Kebap & Döner");
    data.tableName = QStringLiteral("Bahçe İç 4");
    data.orderCode = QStringLiteral("MS-2026-0419");
    data.dateText = QStringLiteral("2026-08-19T19:42:10");
    data.note = QStringLiteral("Doğum günü, şarküteri tabağı önce gelsin.\nÇocuk sandalyesi istendi.");
    // The entries differ on purpose in what they leave out: variant, options or note. One option
    // is a single blank, for code that must cope with an empty-looking one.
    const QList<ReceiptLine> menu = {
        {QStringLiteral("Adana Dürüm"), 2, 520.0, QStringLiteral("Acılı"), {QStringLiteral("Közlenmiş Biber"),
                                                                           QStringLiteral("Sumaklı Soğan")},
         QStringLiteral("Az pişmiş, ekmeği ayrı")},
        {QStringLiteral("İskender Porsiyon"), 1, 385.5, QStringLiteral("1,5 Porsiyon"), {}, {}},
        {QStringLiteral("Şöğüş Salata"), 1, 95.0, {}, {QStringLiteral("Yeşillik"), QStringLiteral(" ")}, {}},
        {QStringLiteral("Ayran (Köpüklü)"), 3, 90.0, {}, {}, {}},
        {QStringLiteral("Künefe"), 2, 360.0, {}, {QStringLiteral("Ekstra Fıstık")}, QStringLiteral("Özel tabakta, sıcak gelsin")},
        {QStringLiteral("Türk Kahvesi"), 2, 140.0, QStringLiteral("Orta Şekerli"), {}, {}},
    };
    double subtotal = 0;
    for (int i = 0; i < lineCount; ++i) {
        ReceiptLine line = menu.at(i % menu.size());
        // Marks repeated entries so each line stays distinct: with seven lines the last is menu
        // entry 0 again, named "Adana Dürüm #7".
        if (i >= menu.size())
            line.name += QStringLiteral(" #") + QString::number(i + 1);
        // The amount is that of the whole line and is not multiplied by the quantity. The default
        // four lines give 520 + 385.5 + 95 + 90 = 1090.5.
        subtotal += line.amount;
        data.lines.append(line);
    }
    data.subtotal = subtotal;
    // Lower than the subtotal, so the two differ on the receipt: 1090.5 becomes 1040.5.
    data.total = subtotal - 50;
    return data;
}

inline OnlineReceiptData sampleOnlineReceipt(int lineCount = 3)
{
    OnlineReceiptData data;
    data.businessName = QStringLiteral("Çınaraltı Kebap & Döner");
    data.platformName = QStringLiteral("Yemeksepeti");
    data.platformCode = QStringLiteral("yemeksepeti");
    data.orderCode = QStringLiteral("YS8Ğ2");
    data.orderNumber = QStringLiteral("20931");
    // Already in day-first form, while the table receipt carries an ISO date.
    data.dateText = QStringLiteral("19.08.2026 20:05");
    data.customerName = QStringLiteral("Ayşe Gündoğdu");
    data.phone = QStringLiteral("0532 111 22 33");
    data.note = QStringLiteral("Zili çalmayın, bebek uyuyor. İkinci kat, ışıklı kapı.");
    data.deliveryText = QStringLiteral("Restoran kuryesi");
    const QList<ReceiptLine> menu = {
        {QStringLiteral("Tavuk Şiş Dürüm"), 2, 380.0, QStringLiteral("Lavaş"), {QStringLiteral("Çıtır Patates"),
                                                                               QStringLiteral("Acı Sos")}, {}},
        {QStringLiteral("Mercimek Çorbası"), 1, 110.0, {}, {}, QStringLiteral("Limon ayrı")},
        {QStringLiteral("Sütlaç (Fırın)"), 1, 125.0, {}, {}, {}},
        {QStringLiteral("Üzüm Şırası"), 2, 70.0, {}, {}, {}},
    };
    double total = 0;
    for (int i = 0; i < lineCount; ++i) {
        ReceiptLine line = menu.at(i % menu.size());
        if (i >= menu.size())
            line.name += QStringLiteral(" #") + QString::number(i + 1);
        total += line.amount;
        data.lines.append(line);
    }
    // No subtotal here; the default three lines give 380 + 110 + 125 = 615.
    data.total = total;
    return data;
}

} // namespace velnora::test
