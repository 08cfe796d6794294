/*
 * Turns product calls into HTTP requests on the products resource and reads the answers back into
 * records. Creating and updating build their JSON body with one helper and differ in verb and
 * path; both then look for the changed record in the answer. Deleting and reordering ignore the
 * answer's content, so a caller learns of a failure there only from an exception raised in the
 * awaited client call.
 */
#include "features/products/data/products_api_service.h"

#include "core/network/api_client.h"
#include "features/products/data/catalog_answers.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

OrderedJson productBody(qint64 categoryId, const QString &title, const QString &description, double price,
                        bool isActive, const QList<qint64> &optionCategoryIds,
                        const std::optional<QByteArray> &imageBytes)
{
    // An empty id list is still sent, as an empty array, so the key is present in creates and
    // updates alike.
    OrderedJson ids = OrderedJson::array();
    for (qint64 id : optionCategoryIds)
        ids.append(QJsonValue(id));
    OrderedJson body = OrderedJson::object();
    body.insert(u"category_id"_s, QJsonValue(categoryId));
    body.insert(u"title"_s, QJsonValue(title));
    body.insert(u"description"_s, QJsonValue(description));
    body.insert(u"price"_s, QJsonValue(price));
    body.insert(u"status"_s, catalog::statusValue(isActive));
    body.insert(u"option_category_ids"_s, std::move(ids));
    // The test is on the optional, not on the bytes: none leaves the key out, while an engaged but
    // empty value sends an empty string. Base64 is plain ASCII, so fromLatin1 loses nothing; the
    // three bytes of "Man" become "TWFu".
    if (imageBytes)
        body.insert(u"image_base64"_s, QJsonValue(QString::fromLatin1(imageBytes->toBase64())));
    return body;
}

} // namespace

QCoro::Task<ProductsSnapshot> ProductsApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"products"_s, token);
    co_return ProductsSnapshot::fromJson(catalog::dataOf(answer));
}

QCoro::Task<std::optional<ProductItem>> ProductsApiService::create(qint64 categoryId, QString title,
                                                                   QString description, double price, bool isActive,
                                                                   QList<qint64> optionCategoryIds,
                                                                   std::optional<QByteArray> imageBytes, QString token)
{
    const QJsonObject answer = co_await client_.postOrdered(
        u"products"_s, token,
        productBody(categoryId, title, description, price, isActive, optionCategoryIds, imageBytes));
    co_return catalog::changedRecord<ProductItem>(answer, "product"_L1);
}

QCoro::Task<std::optional<ProductItem>> ProductsApiService::update(qint64 id, qint64 categoryId, QString title,
                                                                   QString description, double price, bool isActive,
                                                                   QList<qint64> optionCategoryIds,
                                                                   std::optional<QByteArray> imageBytes, QString token)
{
    // putOrdered takes the body before the token, whereas postOrdered takes the token before the
    // body.
    const QJsonObject answer = co_await client_.putOrdered(
        u"products/"_s + QString::number(id),
        productBody(categoryId, title, description, price, isActive, optionCategoryIds, imageBytes), token);
    co_return catalog::changedRecord<ProductItem>(answer, "product"_L1);
}

QCoro::Task<void> ProductsApiService::remove(qint64 id, QString token)
{
    co_await client_.deleteRequest(u"products/"_s + QString::number(id), token);
}

QCoro::Task<void> ProductsApiService::reorder(QList<qint64> ids, QString token)
{
    // "order" stands where update puts an id: products/5 changes one product, products/order takes
    // the whole id list.
    co_await client_.putOrdered(u"products/order"_s, catalog::idsBody(ids), token);
}

} // namespace velnora
