/*
 * Converts the data of a table's ticket screen between JSON and structs: table, order, items,
 * payments, empty tables and the product catalog, plus past tickets and their receipts, which are
 * only read here. TicketSnapshot is the root for an open ticket and TicketReceipt for a past one;
 * both hand nested objects and lists to the element types' own fromJson. Identifying texts are
 * strict and throw when missing, while numbers are read leniently. The copyWith methods return
 * changed copies and recompute no totals, so callers must supply amounts that agree with each
 * other.
 */
#include "features/tables/domain/ticket_models.h"

#include "core/json/lenient_json.h"
#include "core/json/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

qint64 integerAt(const QJsonObject &json, QLatin1StringView key)
{
    return intValue(json.value(key));
}

double numberAt(const QJsonObject &json, QLatin1StringView key)
{
    return number(json.value(key));
}

// A list of ids: any values, each read leniently.
QList<qint64> idList(const QJsonObject &json, QLatin1StringView key)
{
    QList<qint64> ids;
    for (const QJsonValue &value : arrayOrEmpty(json, key))
        ids.append(intValue(value));
    return ids;
}

// Order and duplicates are kept, so a list goes out as it was stored.
QJsonArray idListJson(const QList<qint64> &ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return array;
}

// Works for types that QJsonValue can be built from; here these are the variant id and the image
// URL.
template <typename T>
QJsonValue valueOrNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The test is whether a change is present, not whether its value is empty. An absent note keeps
// the old one, while a present empty text or empty list replaces it.
template <typename T>
T givenOr(const std::optional<T> &given, const T &kept)
{
    return given ? *given : kept;
}

} // namespace

TicketTable TicketTable::fromJson(const QJsonObject &json)
{
    TicketTable table;
    table.id = integerAt(json, "id"_L1);
    table.name = requiredText(json, "name"_L1);
    table.capacity = integerAt(json, "capacity"_L1);
    table.rank = integerAt(json, "rank"_L1);
    return table;
}

QJsonObject TicketTable::toJson() const
{
    // The order of the pairs has no effect on the output, because a QJsonObject keeps its keys
    // sorted.
    return {{u"id"_s, id}, {u"name"_s, name}, {u"capacity"_s, capacity}, {u"rank"_s, rank}};
}

// Only the order code is demanded as a text. The subtotal, discount, paid, total and remaining
// amounts are each taken as sent; none is derived from the others or checked against them.
TicketOrder TicketOrder::fromJson(const QJsonObject &json)
{
    TicketOrder order;
    order.id = integerAt(json, "id"_L1);
    order.tableId = integerAt(json, "table_id"_L1);
    order.orderCode = requiredText(json, "order_code"_L1);
    order.personCount = integerAt(json, "person_count"_L1);
    order.waiterName = textOr(json, "waiter_name"_L1);
    order.note = textOr(json, "note"_L1);
    order.subtotal = numberAt(json, "subtotal"_L1);
    order.discountTotal = numberAt(json, "discount_total"_L1);
    order.paidTotal = numberAt(json, "paid_total"_L1);
    order.total = numberAt(json, "total"_L1);
    order.remaining = numberAt(json, "remaining"_L1);
    order.openedAt = textOr(json, "opened_at"_L1);
    return order;
}

QJsonObject TicketOrder::toJson() const
{
    return {
        {u"id"_s, id},
        {u"table_id"_s, tableId},
        {u"order_code"_s, orderCode},
        {u"person_count"_s, personCount},
        {u"waiter_name"_s, waiterName},
        {u"note"_s, note},
        {u"subtotal"_s, subtotal},
        {u"discount_total"_s, discountTotal},
        {u"paid_total"_s, paidTotal},
        {u"total"_s, total},
        {u"remaining"_s, remaining},
        {u"opened_at"_s, openedAt},
    };
}

// The id, table id, order code, discount and opening time cannot be changed this way. Amounts are
// independent: for an order with total 100, paid 20 and remaining 80, a change of paidTotal to 50
// alone leaves remaining at 80, so the caller has to pass the new remaining amount as well.
TicketOrder TicketOrder::copyWith(const TicketOrderChanges &changes) const
{
    TicketOrder copy = *this;
    copy.note = givenOr(changes.note, note);
    copy.paidTotal = givenOr(changes.paidTotal, paidTotal);
    copy.personCount = givenOr(changes.personCount, personCount);
    copy.remaining = givenOr(changes.remaining, remaining);
    copy.subtotal = givenOr(changes.subtotal, subtotal);
    copy.total = givenOr(changes.total, total);
    copy.waiterName = givenOr(changes.waiterName, waiterName);
    return copy;
}

TicketItem TicketItem::fromJson(const QJsonObject &json)
{
    TicketItem item;
    item.id = integerAt(json, "id"_L1);
    item.productId = integerAt(json, "product_id"_L1);
    item.productName = requiredText(json, "product_name"_L1);
    // Presence is tested before the lenient read so that an item without a variant stays nullopt
    // and does not end up with a made-up id. toJson then writes null again.
    const QJsonValue variant = json.value("variant_id"_L1);
    if (!variant.isUndefined() && !variant.isNull())
        item.variantId = intValue(variant);
    item.variantName = textOr(json, "variant_name"_L1);
    item.optionIds = idList(json, "option_ids"_L1);
    item.optionNames = textOr(json, "option_names"_L1);
    item.optionTotal = numberAt(json, "option_total"_L1);
    item.quantity = integerAt(json, "quantity"_L1);
    item.unitPrice = numberAt(json, "unit_price"_L1);
    item.total = numberAt(json, "total"_L1);
    item.note = textOr(json, "note"_L1);
    item.isPaid = flagOrFalse(json, "is_paid"_L1);
    return item;
}

QJsonObject TicketItem::toJson() const
{
    return {
        {u"id"_s, id},
        {u"product_id"_s, productId},
        {u"product_name"_s, productName},
        {u"variant_id"_s, valueOrNull(variantId)},
        {u"variant_name"_s, variantName},
        {u"option_ids"_s, idListJson(optionIds)},
        {u"option_names"_s, optionNames},
        {u"option_total"_s, optionTotal},
        {u"quantity"_s, quantity},
        {u"unit_price"_s, unitPrice},
        {u"total"_s, total},
        {u"note"_s, note},
        {u"is_paid"_s, isPaid},
    };
}

// The line total is a separate required argument because quantity, unit price and option total can
// all change here and none of them updates it. Going from 1 to 3 pieces at 10 without options, the
// caller passes 30 itself. The item id, product and paid flag carry over.
TicketItem TicketItem::copyWith(double lineTotal, const TicketItemChanges &changes) const
{
    TicketItem copy = *this;
    copy.note = givenOr(changes.note, note);
    copy.optionIds = givenOr(changes.optionIds, optionIds);
    copy.optionNames = givenOr(changes.optionNames, optionNames);
    copy.optionTotal = givenOr(changes.optionTotal, optionTotal);
    copy.quantity = givenOr(changes.quantity, quantity);
    copy.unitPrice = givenOr(changes.unitPrice, unitPrice);
    // The field is itself optional, so givenOr does not fit. An empty change keeps the old
    // variant, which means this method can replace a variant but not remove one.
    if (changes.variantId)
        copy.variantId = changes.variantId;
    copy.variantName = givenOr(changes.variantName, variantName);
    copy.total = lineTotal;
    return copy;
}

TicketPayment TicketPayment::fromJson(const QJsonObject &json)
{
    TicketPayment payment;
    payment.id = integerAt(json, "id"_L1);
    payment.paymentType = requiredText(json, "payment_type"_L1);
    payment.amount = numberAt(json, "amount"_L1);
    payment.createdAt = textOr(json, "created_at"_L1);
    return payment;
}

QJsonObject TicketPayment::toJson() const
{
    return {{u"id"_s, id}, {u"payment_type"_s, paymentType}, {u"amount"_s, amount}, {u"created_at"_s, createdAt}};
}

EmptyRestaurantTable EmptyRestaurantTable::fromJson(const QJsonObject &json)
{
    EmptyRestaurantTable table;
    table.id = integerAt(json, "id"_L1);
    table.name = requiredText(json, "name"_L1);
    return table;
}

QJsonObject EmptyRestaurantTable::toJson() const
{
    return {{u"id"_s, id}, {u"name"_s, name}};
}

TicketCategory TicketCategory::fromJson(const QJsonObject &json)
{
    TicketCategory category;
    category.id = integerAt(json, "id"_L1);
    category.title = requiredText(json, "title"_L1);
    category.rank = integerAt(json, "rank"_L1);
    return category;
}

QJsonObject TicketCategory::toJson() const
{
    return {{u"id"_s, id}, {u"title"_s, title}, {u"rank"_s, rank}};
}

namespace {

// Variants and options share one JSON form.
template <typename Priced>
Priced pricedFromJson(const QJsonObject &json)
{
    // Needs a default-constructible type with id, title and price members. A field that only one
    // of the two types has must be handled outside these templates.
    Priced priced;
    priced.id = integerAt(json, "id"_L1);
    priced.title = requiredText(json, "title"_L1);
    priced.price = numberAt(json, "price"_L1);
    return priced;
}

template <typename Priced>
QJsonObject pricedToJson(const Priced &priced)
{
    return {{u"id"_s, priced.id}, {u"title"_s, priced.title}, {u"price"_s, priced.price}};
}

} // namespace

TicketVariant TicketVariant::fromJson(const QJsonObject &json)
{
    return pricedFromJson<TicketVariant>(json);
}

QJsonObject TicketVariant::toJson() const
{
    return pricedToJson(*this);
}

TicketOption TicketOption::fromJson(const QJsonObject &json)
{
    return pricedFromJson<TicketOption>(json);
}

QJsonObject TicketOption::toJson() const
{
    return pricedToJson(*this);
}

TicketProduct TicketProduct::fromJson(const QJsonObject &json)
{
    TicketProduct product;
    product.id = integerAt(json, "id"_L1);
    product.categoryId = integerAt(json, "category_id"_L1);
    product.categoryName = requiredText(json, "category_name"_L1);
    product.title = requiredText(json, "title"_L1);
    // A missing image stays nullopt instead of becoming an empty text, and toJson writes it back
    // as null.
    product.imageUrl = optionalText(json, "image_url"_L1);
    product.price = numberAt(json, "price"_L1);
    product.optionCategoryIds = idList(json, "option_category_ids"_L1);
    // Each variant goes through TicketVariant::fromJson, so one variant without a title makes the
    // whole product fail.
    product.variants = recordList<TicketVariant>(json, "variants"_L1);
    return product;
}

QJsonObject TicketProduct::toJson() const
{
    return {
        {u"id"_s, id},
        {u"category_id"_s, categoryId},
        {u"category_name"_s, categoryName},
        {u"title"_s, title},
        {u"image_url"_s, valueOrNull(imageUrl)},
        {u"price"_s, price},
        {u"option_category_ids"_s, idListJson(optionCategoryIds)},
        {u"variants"_s, recordListJson(variants)},
    };
}

TicketOptionCategory TicketOptionCategory::fromJson(const QJsonObject &json)
{
    TicketOptionCategory category;
    category.id = integerAt(json, "id"_L1);
    category.title = requiredText(json, "title"_L1);
    // The limit is stored as read; it is not compared with the number of options.
    category.maxSelection = integerAt(json, "max_selection"_L1);
    category.options = recordList<TicketOption>(json, "options"_L1);
    return category;
}

QJsonObject TicketOptionCategory::toJson() const
{
    return {
        {u"id"_s, id},
        {u"title"_s, title},
        {u"max_selection"_s, maxSelection},
        {u"options"_s, recordListJson(options)},
    };
}

// The three lists are read independently. Products refer to categories and option categories by
// id, and those ids are not checked against the other lists, so a lookup by id has to cope with no
// match.
TicketCatalog TicketCatalog::fromJson(const QJsonObject &json)
{
    TicketCatalog catalog;
    catalog.categories = recordList<TicketCategory>(json, "categories"_L1);
    catalog.products = recordList<TicketProduct>(json, "products"_L1);
    catalog.optionCategories = recordList<TicketOptionCategory>(json, "option_categories"_L1);
    return catalog;
}

QJsonObject TicketCatalog::toJson() const
{
    return {
        {u"categories"_s, recordListJson(categories)},
        {u"products"_s, recordListJson(products)},
        {u"option_categories"_s, recordListJson(optionCategories)},
    };
}

TicketSnapshot TicketSnapshot::fromJson(const QJsonObject &json)
{
    TicketSnapshot snapshot;
    snapshot.table = TicketTable::fromJson(requiredObject(json, "table"_L1));
    // A table without an open ticket has no order, so absent and null are sorted out before
    // requiredObject, which would reject them. Any other value that is not an object still throws.
    const QJsonValue order = json.value("order"_L1);
    if (!order.isUndefined() && !order.isNull())
        snapshot.order = TicketOrder::fromJson(requiredObject(json, "order"_L1));
    snapshot.items = recordList<TicketItem>(json, "items"_L1);
    snapshot.payments = recordList<TicketPayment>(json, "payments"_L1);
    snapshot.emptyTables = recordList<EmptyRestaurantTable>(json, "empty_tables"_L1);
    snapshot.catalog = TicketCatalog::fromJson(requiredObject(json, "catalog"_L1));
    return snapshot;
}

QJsonObject TicketSnapshot::toJson() const
{
    return {
        {u"table"_s, table.toJson()},
        {u"order"_s, order ? QJsonValue(order->toJson()) : QJsonValue(QJsonValue::Null)},
        {u"items"_s, recordListJson(items)},
        {u"payments"_s, recordListJson(payments)},
        {u"empty_tables"_s, recordListJson(emptyTables)},
        {u"catalog"_s, catalog.toJson()},
    };
}

// Produces the snapshot's JSON around a catalog that is already serialized, which avoids
// converting the whole catalog again. catalogText must be one complete JSON value: it is inserted
// without parsing, and the snapshot's own catalog member is ignored. Fields added to toJson must
// be added here too, and a key sorting before "catalog" would break the match in member order.
QByteArray TicketSnapshot::toJsonText(const QByteArray &catalogText) const
{
    // Members are written in key order and "catalog" comes first, so the rest follows it.
    const QJsonObject rest{
        {u"table"_s, table.toJson()},
        {u"order"_s, order ? QJsonValue(order->toJson()) : QJsonValue(QJsonValue::Null)},
        {u"items"_s, recordListJson(items)},
        {u"payments"_s, recordListJson(payments)},
        {u"empty_tables"_s, recordListJson(emptyTables)},
    };
    const QByteArray restText = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    QByteArray text;
    // The prefix has 11 characters and the comma 1, which gives the 12. Dropping a brace from the
    // rest leaves one byte spare, so the appends need no reallocation.
    text.reserve(catalogText.size() + restText.size() + 12);
    // sliced(1) removes the opening brace of the rest, whose closing brace then ends the joined
    // object. With the catalog text {"a":1} the result starts {"catalog":{"a":1},"empty_tables":.
    // The comma is valid because the rest always has five members.
    text.append("{\"catalog\":").append(catalogText).append(',').append(restText.sliced(1));
    return text;
}

// Lists are replaced whole, not merged, and a present empty list empties them. clearOrder wins
// over a given order, as an absent order already means "keep". The table, empty tables and catalog
// carry over unchanged.
TicketSnapshot TicketSnapshot::copyWith(const TicketSnapshotChanges &changes) const
{
    TicketSnapshot copy = *this;
    copy.items = givenOr(changes.items, items);
    copy.payments = givenOr(changes.payments, payments);
    if (changes.clearOrder)
        copy.order.reset();
    else if (changes.order)
        copy.order = changes.order;
    return copy;
}

// The order code and table name are required, while the salon name may be missing and stays
// nullopt. The opening and closing times are kept as texts and not parsed.
PastTicketSummary PastTicketSummary::fromJson(const QJsonObject &json)
{
    PastTicketSummary summary;
    summary.id = integerAt(json, "id"_L1);
    summary.orderCode = requiredText(json, "order_code"_L1);
    summary.tableName = requiredText(json, "table_name"_L1);
    summary.salonName = optionalText(json, "salon_name"_L1);
    summary.personCount = integerAt(json, "person_count"_L1);
    summary.subtotal = numberAt(json, "subtotal"_L1);
    summary.discountTotal = numberAt(json, "discount_total"_L1);
    summary.total = numberAt(json, "total"_L1);
    summary.note = textOr(json, "note"_L1);
    summary.openedAt = textOr(json, "opened_at"_L1);
    summary.closedAt = textOr(json, "closed_at"_L1);
    return summary;
}

TicketReceipt TicketReceipt::fromJson(const QJsonObject &json)
{
    TicketReceipt receipt;
    // The ticket object is required. Items and payments use the same readers as an open ticket, so
    // changing what those accept also changes how receipts are read.
    receipt.ticket = PastTicketSummary::fromJson(requiredObject(json, "ticket"_L1));
    receipt.items = recordList<TicketItem>(json, "items"_L1);
    receipt.payments = recordList<TicketPayment>(json, "payments"_L1);
    return receipt;
}

} // namespace velnora
