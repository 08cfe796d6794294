/*
 * Fetches the price grid and sends price entries through the shared client, building a snapshot
 * from the object under "data" in both cases. A format error in the answer fails a list but not a
 * save.
 */
#include "features/products/data/bulk_prices_api_service.h"

#include "core/network/api_client.h"
#include "features/products/data/catalog_answers.h"

namespace velnora {

using namespace Qt::StringLiterals;

QCoro::Task<BulkPricesSnapshot> BulkPricesApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"bulk-prices"_s, token);
    co_return BulkPricesSnapshot::fromJson(catalog::dataOf(answer));
}

QCoro::Task<std::optional<BulkPricesSnapshot>> BulkPricesApiService::save(QList<BulkPriceEntry> entries,
                                                                          QString token)
{
    OrderedJson prices = OrderedJson::array();
    for (const BulkPriceEntry &entry : entries)
        prices.append(entry.toJson());
    OrderedJson body = OrderedJson::object();
    body.insert(u"prices"_s, std::move(prices));
    const QJsonObject answer = co_await client_.putOrdered(u"bulk-prices"_s, std::move(body), token);
    // The request stays outside the try, so its own errors reach the caller; only a format error
    // while reading the answer becomes none.
    try {
        co_return BulkPricesSnapshot::fromJson(catalog::dataOf(answer));
    } catch (const JsonFormatError &) {
        co_return std::nullopt;
    }
}

} // namespace velnora
