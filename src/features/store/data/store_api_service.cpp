/*
 * Turns the store calls into REST requests and their JSON answers into StorePlatform records. Both
 * answers are unwrapped from "data" first; a list is then read from "platforms", a single store
 * from "platform".
 */
#include "features/store/data/store_api_service.h"

#include "core/json/ordered_json.h"
#include "core/json/strict_json.h"
#include "core/network/api_client.h"

namespace velnora {

using namespace Qt::StringLiterals;

QCoro::Task<QList<StorePlatform>> StoreApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"stores"_s, token);
    co_return recordList<StorePlatform>(requiredObject(answer, "data"_L1), "platforms"_L1);
}

QCoro::Task<StorePlatform> StoreApiService::updateStatus(QString token, int storeId, QString status,
                                                         std::optional<int> busyMinutes)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"status"_s, QJsonValue(status));
    // Without minutes the key is left out of the body instead of being sent as null.
    if (busyMinutes)
        body.insert(u"busy_minutes"_s, QJsonValue(*busyMinutes));
    const QJsonObject answer =
        co_await client_.putOrdered(u"stores/%1/status"_s.arg(storeId), std::move(body), token);
    co_return StorePlatform::fromJson(requiredObject(requiredObject(answer, "data"_L1), "platform"_L1));
}

} // namespace velnora
