#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

// The records of one table's ticket and of closed tickets, as the server sends them and as the
// offline cache keeps them. Texts and lists are strict (a wrong kind throws JsonFormatError),
// numbers lenient. Times are kept exactly as written; money is never rounded here.

struct TicketTable {
    qint64 id = 0;
    QString name;
    qint64 capacity = 0;
    qint64 rank = 0;

    static TicketTable fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketTable &) const = default;
};

struct TicketOrderChanges;

struct TicketOrder {
    qint64 id = 0;             // negative for an order opened offline
    qint64 tableId = 0;
    QString orderCode;
    qint64 personCount = 0;
    QString waiterName;
    QString note;
    double subtotal = 0;       // sum of the line totals
    double discountTotal = 0;
    double paidTotal = 0;      // sum of the payments
    double total = 0;          // after discount
    double remaining = 0;      // still to pay
    QString openedAt;

    static TicketOrder fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Id, table id, order code, discount total and opening time are always kept.
    TicketOrder copyWith(const TicketOrderChanges &changes) const;
    bool operator==(const TicketOrder &) const = default;
};

struct TicketOrderChanges {
    std::optional<QString> note{};
    std::optional<double> paidTotal{};
    std::optional<qint64> personCount{};
    std::optional<double> remaining{};
    std::optional<double> subtotal{};
    std::optional<double> total{};
    std::optional<QString> waiterName{};
};

struct TicketItemChanges;

struct TicketItem {
    qint64 id = 0;             // negative for a line added offline
    qint64 productId = 0;
    QString productName;
    std::optional<qint64> variantId;
    QString variantName;
    QList<qint64> optionIds;
    QString optionNames;       // the chosen options' names in one text
    double optionTotal = 0;
    qint64 quantity = 0;
    double unitPrice = 0;      // variant or product price plus options
    double total = 0;          // line total
    QString note;
    bool isPaid = false;

    static TicketItem fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The line total is always given; id, product id, product name and paid flag are always kept.
    TicketItem copyWith(double total, const TicketItemChanges &changes) const;
    bool operator==(const TicketItem &) const = default;
};

struct TicketItemChanges {
    std::optional<QString> note{};
    std::optional<QList<qint64>> optionIds{};
    std::optional<QString> optionNames{};
    std::optional<double> optionTotal{};
    std::optional<qint64> quantity{};
    std::optional<double> unitPrice{};
    std::optional<qint64> variantId{};
    std::optional<QString> variantName{};
};

struct TicketPayment {
    qint64 id = 0;             // negative for a payment taken offline
    QString paymentType;       // "cash", "credit_card", ...
    double amount = 0;
    QString createdAt;

    static TicketPayment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketPayment &) const = default;
};

// A table without an open order: a target when an order is moved.
struct EmptyRestaurantTable {
    qint64 id = 0;
    QString name;

    static EmptyRestaurantTable fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const EmptyRestaurantTable &) const = default;
};

struct TicketCategory {
    qint64 id = 0;
    QString title;
    qint64 rank = 0;

    static TicketCategory fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketCategory &) const = default;
};

// A variant's price replaces the product price.
struct TicketVariant {
    qint64 id = 0;
    QString title;
    double price = 0;

    static TicketVariant fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketVariant &) const = default;
};

// An option's price is added to the product price.
struct TicketOption {
    qint64 id = 0;
    QString title;
    double price = 0;

    static TicketOption fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketOption &) const = default;
};

struct TicketProduct {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString categoryName;
    QString title;
    std::optional<QString> imageUrl;
    double price = 0;          // base price
    QList<qint64> optionCategoryIds;
    QList<TicketVariant> variants;

    static TicketProduct fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketProduct &) const = default;
};

struct TicketOptionCategory {
    qint64 id = 0;
    QString title;
    qint64 maxSelection = 0;   // options one line may carry, 0 = no limit
    QList<TicketOption> options;

    static TicketOptionCategory fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketOptionCategory &) const = default;
};

// The products the ticket screen offers, sent with every snapshot.
struct TicketCatalog {
    QList<TicketCategory> categories;
    QList<TicketProduct> products;
    QList<TicketOptionCategory> optionCategories;

    static TicketCatalog fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const TicketCatalog &) const = default;
};

struct TicketSnapshotChanges;

// The whole state of one table's ticket.
struct TicketSnapshot {
    TicketTable table;
    std::optional<TicketOrder> order;   // none when the table has no open order
    QList<TicketItem> items;
    QList<TicketPayment> payments;
    QList<EmptyRestaurantTable> emptyTables;
    TicketCatalog catalog;

    static TicketSnapshot fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The compact JSON text of toJson(), with `catalogText` the catalogue's own compact text.
    QByteArray toJsonText(const QByteArray &catalogText) const;
    // The table, the empty tables and the catalogue are always kept.
    TicketSnapshot copyWith(const TicketSnapshotChanges &changes) const;
    bool operator==(const TicketSnapshot &) const = default;
};

struct TicketSnapshotChanges {
    bool clearOrder = false;            // wins over `order`
    std::optional<QList<TicketItem>> items{};
    std::optional<TicketOrder> order{};
    std::optional<QList<TicketPayment>> payments{};
};

// One closed ticket of the past tickets list; read only.
struct PastTicketSummary {
    qint64 id = 0;
    QString orderCode;
    QString tableName;
    std::optional<QString> salonName;
    qint64 personCount = 0;
    double subtotal = 0;
    double discountTotal = 0;
    double total = 0;
    QString note;
    QString openedAt;
    QString closedAt;

    static PastTicketSummary fromJson(const QJsonObject &json);
    bool operator==(const PastTicketSummary &) const = default;
};

// One closed ticket with its lines and payments; read only.
struct TicketReceipt {
    PastTicketSummary ticket;
    QList<TicketItem> items;
    QList<TicketPayment> payments;

    static TicketReceipt fromJson(const QJsonObject &json);
    bool operator==(const TicketReceipt &) const = default;
};

} // namespace velnora
