/*
 * Reads options and their categories as one snapshot and writes them through two separate
 * collections. The public saves build their body and pass it to one shared save, which picks
 * between creating and updating. Writes return no record, so a caller needs a fresh list to see
 * the stored result, including the id of a new entry.
 */
#include "features/products/data/options_api_service.h"

#include "core/network/api_client.h"
#include "features/products/data/catalog_answers.h"

namespace velnora {

using namespace Qt::StringLiterals;

QCoro::Task<OptionsSnapshot> OptionsApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"options"_s, token);
    co_return OptionsSnapshot::fromJson(catalog::dataOf(answer));
}

// The collection name doubles as the request path: "options" with id 12 is a PUT to "options/12",
// and without an id a POST to "options".
QCoro::Task<void> OptionsApiService::save(QString collection, std::optional<qint64> id, OrderedJson body,
                                          QString token)
{
    // Tests for presence, not value: an id of 0 still updates "options/0". The two client calls
    // take token and body in opposite order.
    if (id)
        co_await client_.putOrdered(collection + u'/' + QString::number(*id), std::move(body), token);
    else
        co_await client_.postOrdered(collection, token, std::move(body));
}

QCoro::Task<void> OptionsApiService::saveOption(std::optional<qint64> id, qint64 categoryId, QString title,
                                                double price, bool isActive, QString token)
{
    // The body is the same for a create and an update, so an update must also carry the unchanged
    // fields.
    OrderedJson body = OrderedJson::object();
    body.insert(u"category_id"_s, QJsonValue(categoryId));
    body.insert(u"title"_s, QJsonValue(title));
    body.insert(u"price"_s, QJsonValue(price));
    body.insert(u"status"_s, catalog::statusValue(isActive));
    co_await save(u"options"_s, id, std::move(body), token);
}

QCoro::Task<void> OptionsApiService::saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection,
                                                  bool isActive, QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"title"_s, QJsonValue(title));
    body.insert(u"max_selection"_s, QJsonValue(maxSelection));
    body.insert(u"status"_s, catalog::statusValue(isActive));
    co_await save(u"option-categories"_s, id, std::move(body), token);
}

QCoro::Task<void> OptionsApiService::deleteOption(qint64 id, QString token)
{
    co_await client_.deleteRequest(u"options/"_s + QString::number(id), token);
}

QCoro::Task<void> OptionsApiService::deleteCategory(qint64 id, QString token)
{
    co_await client_.deleteRequest(u"option-categories/"_s + QString::number(id), token);
}

QCoro::Task<void> OptionsApiService::reorderOptions(QList<qint64> ids, QString token)
{
    co_await client_.putOrdered(u"options/order"_s, catalog::idsBody(ids), token);
}

QCoro::Task<void> OptionsApiService::reorderCategories(QList<qint64> ids, QString token)
{
    co_await client_.putOrdered(u"option-categories/order"_s, catalog::idsBody(ids), token);
}

} // namespace velnora
