/*
 * Turns category operations into one client request apiece and reads the answer where a record is
 * expected. Create and update share one body builder and hand back the record from the answer,
 * while remove and reorder drop the answer and finish once the request does.
 */
#include "features/products/data/categories_api_service.h"

#include "core/network/api_client.h"
#include "features/products/data/catalog_answers.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Both callers send all three fields, so changing just the title still means passing the current
// rank and status. A hidden "Tea" at rank 2 gives {"title":"Tea","rank":2,"status":0}.
OrderedJson categoryBody(const QString &title, qint64 rank, bool isActive)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"title"_s, QJsonValue(title));
    body.insert(u"rank"_s, QJsonValue(rank));
    body.insert(u"status"_s, catalog::statusValue(isActive));
    return body;
}

} // namespace

QCoro::Task<QList<ProductCategory>> CategoriesApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"categories"_s, token);
    // No catch here: a format error goes to the caller instead of passing for an empty list.
    co_return requiredRecordList<ProductCategory>(catalog::dataOf(answer), "categories"_L1);
}

QCoro::Task<std::optional<ProductCategory>> CategoriesApiService::create(QString title, qint64 rank, bool isActive,
                                                                         QString token)
{
    const QJsonObject answer = co_await client_.postOrdered(u"categories"_s, token, categoryBody(title, rank, isActive));
    co_return catalog::changedRecord<ProductCategory>(answer, "category"_L1);
}

QCoro::Task<std::optional<ProductCategory>> CategoriesApiService::update(qint64 id, QString title, qint64 rank,
                                                                         bool isActive, QString token)
{
    const QJsonObject answer =
        co_await client_.putOrdered(u"categories/"_s + QString::number(id), categoryBody(title, rank, isActive), token);
    co_return catalog::changedRecord<ProductCategory>(answer, "category"_L1);
}

QCoro::Task<void> CategoriesApiService::remove(qint64 id, QString token)
{
    co_await client_.deleteRequest(u"categories/"_s + QString::number(id), token);
}

QCoro::Task<void> CategoriesApiService::reorder(QList<qint64> ids, QString token)
{
    // Ids go out in list order, 3 then 1 as {"ids":[3,1]}; an empty list still sends a request.
    co_await client_.putOrdered(u"categories/order"_s, catalog::idsBody(ids), token);
}

} // namespace velnora
