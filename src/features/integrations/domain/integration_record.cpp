#include "features/integrations/domain/integration_record.h"

#include "core/json/json_format_error.h"
#include "core/json/lenient_json.h"
#include "core/json/strict_json.h"

namespace velnora {

using namespace Qt::StringLiterals;

IntegrationRecord IntegrationRecord::fromJson(const QJsonObject &json)
{
    IntegrationRecord record;
    record.id = int(intValue(json.value("id"_L1)));
    record.platformCode = textOr(json, "platform_code"_L1);
    record.restaurantName = textOr(json, "restaurant_name"_L1);
    record.isActive = boolValue(json.value("is_active"_L1));
    record.isConnected = boolValue(json.value("is_connected"_L1));
    record.isPending = boolValue(json.value("is_pending"_L1));
    record.lastCheckAt = textOr(json, "last_check_at"_L1);
    record.externalIdLabel = textOr(json, "external_id_label"_L1);
    record.externalId = textOr(json, "external_id"_L1);
    record.chainCode = textOr(json, "chain_code"_L1);
    // Read only to check their kind.
    for (QLatin1StringView key : {"platform_name"_L1, "supplier_id"_L1, "restaurant_id"_L1, "branch_vendor_id"_L1,
                                  "remote_id"_L1})
        textOr(json, key);
    return record;
}

QJsonObject IntegrationRecord::toJson() const
{
    return QJsonObject{{u"id"_s, id},
                       {u"platform_code"_s, platformCode},
                       {u"restaurant_name"_s, restaurantName},
                       {u"is_active"_s, isActive},
                       {u"is_connected"_s, isConnected},
                       {u"is_pending"_s, isPending},
                       {u"last_check_at"_s, lastCheckAt},
                       {u"external_id_label"_s, externalIdLabel},
                       {u"external_id"_s, externalId},
                       {u"chain_code"_s, chainCode}};
}

OrderedJson IntegrationInput::toJson() const
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"platform_code"_s, QJsonValue(platformCode));
    body.insert(u"restaurant_name"_s, QJsonValue(restaurantName));
    body.insert(u"supplier_id"_s, QJsonValue(supplierId));
    body.insert(u"api_key"_s, QJsonValue(apiKey));
    body.insert(u"api_secret"_s, QJsonValue(apiSecret));
    body.insert(u"restaurant_id"_s, QJsonValue(restaurantId));
    body.insert(u"restaurant_secret"_s, QJsonValue(restaurantSecret));
    body.insert(u"branch_vendor_id"_s, QJsonValue(branchVendorId));
    return body;
}

IntegrationResult IntegrationResult::fromAnswer(const QJsonObject &answer)
{
    IntegrationResult result;
    try {
        result.message = textOr(answer, "message"_L1, defaultMessage);
    } catch (const JsonFormatError &) {
        result.message = defaultMessage;
    }
    try {
        result.integration =
            IntegrationRecord::fromJson(requiredObject(requiredObject(answer, "data"_L1), "integration"_L1));
    } catch (const JsonFormatError &) {
        result.integration.reset();
    }
    return result;
}

} // namespace velnora
