/*
 * Maps variant operations onto HTTP requests for the variants resource and turns the answers into
 * records. Create and update share one body builder and read the changed record from the answer,
 * while list reads a whole array. Delete and reorder finish without looking at the answer's
 * content.
 */
#include "features/products/data/variants_api_service.h"

#include "core/network/api_client.h"
#include "features/products/data/catalog_answers.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// The body holds neither id nor rank: update puts the id in the path, and positions are sent
// through reorder().
OrderedJson variantBody(qint64 categoryId, const QString &title, bool isActive)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"category_id"_s, QJsonValue(categoryId));
    body.insert(u"title"_s, QJsonValue(title));
    body.insert(u"status"_s, catalog::statusValue(isActive));
    return body;
}

} // namespace

QCoro::Task<QList<ProductVariant>> VariantsApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"variants"_s, token);
    // The array is read from the plural key "variants" in the data object, whereas create and
    // update look for the singular "variant".
    co_return requiredRecordList<ProductVariant>(catalog::dataOf(answer), "variants"_L1);
}

QCoro::Task<std::optional<ProductVariant>> VariantsApiService::create(qint64 categoryId, QString title, bool isActive,
                                                                      QString token)
{
    const QJsonObject answer =
        co_await client_.postOrdered(u"variants"_s, token, variantBody(categoryId, title, isActive));
    co_return catalog::changedRecord<ProductVariant>(answer, "variant"_L1);
}

QCoro::Task<std::optional<ProductVariant>> VariantsApiService::update(qint64 id, qint64 categoryId, QString title,
                                                                      bool isActive, QString token)
{
    // For id 8 the path is variants/8. The body comes before the token here, the reverse of
    // postOrdered.
    const QJsonObject answer = co_await client_.putOrdered(u"variants/"_s + QString::number(id),
                                                           variantBody(categoryId, title, isActive), token);
    co_return catalog::changedRecord<ProductVariant>(answer, "variant"_L1);
}

QCoro::Task<void> VariantsApiService::remove(qint64 id, QString token)
{
    co_await client_.deleteRequest(u"variants/"_s + QString::number(id), token);
}

QCoro::Task<void> VariantsApiService::reorder(QList<qint64> ids, QString token)
{
    // The fixed word "order" takes the place of an id in the path, so the list of ids goes to its
    // own endpoint.
    co_await client_.putOrdered(u"variants/order"_s, catalog::idsBody(ids), token);
}

} // namespace velnora
