#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velnora {

// One printed item.
struct ReceiptLine {
    QString name;
    int quantity = 0;
    double amount = 0;      // the whole line, not a unit price
    QString variant;        // empty when none
    QStringList options;    // blank entries are not printed
    QString note;           // empty when none

    bool operator==(const ReceiptLine &) const = default;
};

// What a table receipt prints.
struct TableReceiptData {
    QString businessName;
    QString tableName;
    QString orderCode;      // the print job is named after it
    QString dateText;       // printed unchanged
    QString note;           // printed under "Sipariş Notu" when not blank
    QList<ReceiptLine> lines;
    double subtotal = 0;
    double total = 0;

    bool operator==(const TableReceiptData &) const = default;
};

// What an online-order receipt prints.
struct OnlineReceiptData {
    QString businessName;
    QString platformName;
    QString platformCode;   // chooses the platform logo
    QString orderCode;      // printed after "#"; the print job is named after it
    QString orderNumber;
    QString dateText;       // printed unchanged
    QString customerName;
    QString phone;          // printed unless blank or "-"
    QString note;           // "Yok" when blank
    QString deliveryText;
    QList<ReceiptLine> lines;
    double total = 0;

    bool operator==(const OnlineReceiptData &) const = default;
};

} // namespace velnora
