#pragma once

#include "standin_server.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace velnora::standin {

// The stand-in's restaurant floor, one per business (the token's account decides): its tables,
// one ticket per table and the closed tickets.
class StandinTables : public QObject {
    Q_OBJECT
public:
    struct Table {
        qint64 id = 0;
        std::optional<qint64> salonId;
        QString salonName;
        QString name;
        qint64 capacity = 2;
        qint64 rank = 0;
        QString qrCode;
    };
    struct Line {
        qint64 id = 0;
        qint64 productId = 0;
        QString productName;
        std::optional<qint64> variantId;
        QString variantName;
        QList<qint64> optionIds;
        QString optionNames;
        double optionTotal = 0;
        qint64 quantity = 1;
        double unitPrice = 0;
        QString note;
        bool paid = false;
    };
    struct Payment {
        qint64 id = 0;
        QString type;
        double amount = 0;
        QString createdAt;
    };
    struct Order {
        qint64 id = 0;
        QString code;
        qint64 personCount = 1;
        QString waiterName;
        QString note;
        QString openedAt;
        QList<Line> lines;
        QList<Payment> payments;
        QHash<qint64, qint64> qrOrderOfLine; // line id -> the table QR order it came with

        double subtotal() const;
        double paid() const;
        double remaining() const;
    };
    struct ClosedTicket {
        qint64 id = 0;
        QString tableName;
        QString salonName;
        Order order;
        QString closedAt;
    };
    struct Business {
        QList<Table> tables;
        QMap<qint64, Order> orders; // by table id
        QList<ClosedTicket> closed; // oldest first
        qint64 nextId = 5000;
    };

    static StandinTables &of(StandinServer &server);

    Business &business(int businessId);

    // Test controls, as another device would see and change the server: a table's ticket as
    // the server answers it ({"table", "order", "items", ...}), and its order replaced (none:
    // the table is free).
    QJsonObject ticketOf(int businessId, qint64 tableId);
    void setOrder(int businessId, qint64 tableId, std::optional<Order> order);

    // An accepted table QR order joins its table's ticket: its lines are added (the first opens
    // an order) and remembered as that QR order's. Unknown tables are ignored.
    void addQrOrder(int businessId, const QJsonObject &qrOrder);
    // A rejected QR order leaves the ticket: its unpaid lines go, and the order ends when no line
    // is left.
    void removeQrOrder(int businessId, qint64 qrOrderId);

    // A payment that leaves nothing to pay also closes the order.
    bool closeOncePaid = false;

private:
    friend void registerTablesRoutes(StandinServer &server);
    StandinTables(StandinServer &server) : QObject(&server), server_(server) {}

    StandinServer &server_;
    QHash<int, Business> businesses_;
};

// The tables, tickets, past tickets and table reports resources.
void registerTablesRoutes(StandinServer &server);

} // namespace velnora::standin
