#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace velnora {

// The state of an order, in this order.
enum class OrderPreviewStatus { waiting, preparing, ready, onWay, completed, cancelled };

// Every status, in declaration order.
const QList<OrderPreviewStatus> &allOrderPreviewStatuses();
// The Turkish label ("Bekliyor", "Hazırlanıyor", ...).
QString label(OrderPreviewStatus status);
// The status colour (opaque).
QColor color(OrderPreviewStatus status);
// The value name ("waiting", "onWay", ...), used as text in change signatures.
QString valueName(OrderPreviewStatus status);
// The server's status number: 1 preparing, 2 ready, 3 onWay, 4 completed, 5/6/7/9 cancelled,
// anything else waiting.
OrderPreviewStatus orderPreviewStatusFromNumber(qint64 number);

// The colour of a platform code ("trendyol", "getir", ...; exact, case-sensitive); others are dark.
QColor orderPlatformColor(const QString &platformCode);

// A server timestamp as "dd.MM.yyyy HH:mm": a time without zone as written, one with "Z" or an
// offset by its UTC time. A first blank stands for "T". Text that does not parse comes back unchanged.
QString orderDisplayDate(const QString &text);
// The same parse, shown as "HH:mm".
QString orderDisplayTime(const QString &text);

// One line of an order.
struct OrderPreviewItem {
    QString name;             // "Ürün" when the server sent none
    int quantity = 1;         // 1..999
    double unitPrice = 0;     // price, or the line total divided by the quantity
    QStringList options;
    QString variant;
    QString note;

    // The line amount: unit price times quantity.
    double amount() const { return unitPrice * quantity; }

    // Throws JsonFormatError for a text, list or element of the wrong kind; numbers never fail.
    static OrderPreviewItem fromJson(const QJsonObject &json);

    bool operator==(const OrderPreviewItem &) const = default;
};

// One order as the server answers it; read only, never written back.
struct OrderPreview {
    qint64 id = 0;
    QString number;
    QString code;
    QString platform = QStringLiteral("Sipariş");
    QColor platformColor = QColor::fromRgba(0xFF111314);
    QString restaurant = QStringLiteral("VELNORA");
    QString customer = QStringLiteral("Yeni Sipariş");
    QString phone;
    QString address;
    double total = 0;
    OrderPreviewStatus status = OrderPreviewStatus::waiting;
    QString createdAt;        // shown form (orderDisplayDate)
    QString ageLabel = QStringLiteral("Yeni");
    bool isPrinted = false;
    QList<OrderPreviewItem> items;
    QString note;
    QString platformCode;     // trendyol, yemeksepeti, getir, migros, masa_qr or another
    QString tableName;        // the table of a table QR order
    qint64 deliveryType = 0;  // 1: the restaurant's own courier
    QString acceptedAt;       // shown form (orderDisplayTime)
    QString preparedAt;       // shown form (orderDisplayTime)
    bool canReject = false;
    QString rejectionReason;
    QString rejectedAt;       // shown form (orderDisplayDate)
    QString rejectedBy;
    QString platformStatus;
    QString cancellationReason;

    // Throws JsonFormatError for a text, list or element of the wrong kind; the lenient fields
    // (id, total, status, is_printed, delivery_type, quantity, price) never fail.
    static OrderPreview fromJson(const QJsonObject &json);

    bool operator==(const OrderPreview &) const = default;
};

} // namespace velnora
