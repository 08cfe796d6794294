/*
 * Reads the server's rejection choices from JSON and turns a chosen rejection into a request body.
 * Lists or elements of the wrong shape throw, while single fields mostly fall back to a text form
 * or false. Parsing leaves one product entry per id, which the label lookup relies on.
 */
#include "features/orders/domain/order_rejection.h"

#include "core/json/lenient_json.h"
#include "core/json/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velnora {

RejectionReason RejectionReason::fromJson(const QJsonObject &json)
{
    RejectionReason reason;
    reason.code = jsonTextForm(json.value("code"_L1));
    reason.label = jsonTextForm(json.value("label"_L1));
    const QJsonValue needsProduct = json.value("requires_product"_L1);
    // The text "true" or the number 1 leaves this false; a real JSON true is required.
    reason.requiresProduct = needsProduct.isBool() && needsProduct.toBool();
    return reason;
}

std::optional<QString> RejectionOptions::productLabel(const QString &id) const
{
    for (const auto &[key, label] : products) {
        if (key == id)
            return label;
    }
    return std::nullopt;
}

RejectionOptions RejectionOptions::fromJson(const QJsonObject &json)
{
    RejectionOptions options;
    const QJsonValue allowed = json.value("allowed"_L1);
    options.allowed = allowed.isBool() && allowed.toBool();
    options.message = optionalText(json, "message"_L1);
    options.reasons = recordList<RejectionReason>(json, "reasons"_L1);
    for (const QJsonValue &element : arrayOrEmpty(json, "products"_L1)) {
        if (!element.isObject())
            throw JsonFormatError("expected objects in the list at products");
        const QJsonObject product = element.toObject();
        const QString id = jsonTextForm(product.value("id"_L1));
        const QString label = jsonTextForm(product.value("label"_L1));
        // A repeated id takes the later label but keeps its first place: 7 "A", 8 "B", 7 "C" give
        // 7 "C", 8 "B".
        auto known = std::find_if(options.products.begin(), options.products.end(),
                                  [&id](const auto &entry) { return entry.first == id; });
        if (known != options.products.end())
            known->second = label;
        else
            options.products.append({id, label});
    }
    return options;
}

OrderedJson OrderRejection::toJson() const
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"reason_code"_s, QJsonValue(reasonCode));
    body.insert(u"note"_s, QJsonValue(note));
    // Without a chosen product the key is left out altogether, not sent as null.
    if (productId)
        body.insert(u"product_id"_s, QJsonValue(*productId));
    return body;
}

} // namespace velnora
