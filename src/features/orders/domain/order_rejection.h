#pragma once

#include "core/json/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velnora {

// One reason the server offers for rejecting an order.
struct RejectionReason {
    QString code;
    QString label;
    bool requiresProduct = false; // the reason names a missing product

    // Never throws: each field takes the text form of its value.
    static RejectionReason fromJson(const QJsonObject &json);

    bool operator==(const RejectionReason &) const = default;
};

// What the server allows for rejecting one order.
struct RejectionOptions {
    bool allowed = false;           // only JSON true allows
    std::optional<QString> message; // why the order cannot be rejected
    QList<RejectionReason> reasons; // in the server's order
    // Product id text to label text, in the order of first appearance.
    QList<QPair<QString, QString>> products;

    // The label of a product id, or none.
    std::optional<QString> productLabel(const QString &id) const;

    // Throws JsonFormatError for a message that is neither text nor null, reasons or products
    // that are not arrays, or elements that are not objects.
    static RejectionOptions fromJson(const QJsonObject &json);
};

// A rejection as it is sent.
struct OrderRejection {
    QString reasonCode;
    QString note;
    std::optional<QString> productId; // sent as a JSON string, only when chosen

    // {"reason_code","note"[,"product_id"]} in that order.
    OrderedJson toJson() const;

    bool operator==(const OrderRejection &) const = default;
};

} // namespace velnora
