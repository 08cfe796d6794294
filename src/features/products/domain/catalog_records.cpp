/*
 * Converts between the catalogue's JSON and its record types. Each fromJson fills a local value
 * field by field, and an exception from a reader discards it, so a caller never gets a half-filled
 * record. The snapshots sit on top: they take the data object of an answer and build lists of
 * records from it. BulkPriceEntry goes the other way and is written out for a save.
 */
#include "features/products/domain/catalog_records.h"

#include "core/json/strict_json.h"

#include <QJsonArray>

namespace velnora {

using namespace Qt::StringLiterals;

ProductCategory ProductCategory::fromJson(const QJsonObject &json)
{
    ProductCategory category;
    category.id = requiredInteger(json, "id"_L1);
    category.title = requiredText(json, "title"_L1);
    category.rank = requiredInteger(json, "rank"_L1);
    // The status value becomes a bool here; request bodies make the opposite conversion with
    // catalog::statusValue.
    category.isActive = requiredStatus(json, "status"_L1);
    return category;
}

ProductVariant ProductVariant::fromJson(const QJsonObject &json)
{
    ProductVariant variant;
    variant.id = requiredInteger(json, "id"_L1);
    variant.categoryId = requiredInteger(json, "category_id"_L1);
    // The category's name comes with the variant, beside the id, so no lookup in the category list
    // is needed to fill it.
    variant.categoryName = requiredText(json, "category_name"_L1);
    variant.title = requiredText(json, "title"_L1);
    variant.rank = requiredInteger(json, "rank"_L1);
    variant.isActive = requiredStatus(json, "status"_L1);
    return variant;
}

ProductItem ProductItem::fromJson(const QJsonObject &json)
{
    ProductItem product;
    product.id = requiredInteger(json, "id"_L1);
    product.categoryId = requiredInteger(json, "category_id"_L1);
    product.categoryName = requiredText(json, "category_name"_L1);
    product.title = requiredText(json, "title"_L1);
    // description and image_url are read with textOr and optionalText, so neither is held to the
    // requiredText rule that applies to title.
    product.description = textOr(json, "description"_L1);
    product.imageUrl = optionalText(json, "image_url"_L1);
    product.rank = requiredInteger(json, "rank"_L1);
    product.price = requiredReal(json, "price"_L1);
    product.isActive = requiredStatus(json, "status"_L1);
    // The elements are bare numbers, not objects: [4, 9] gives the ids 4 and 9 in that order. Each
    // goes through integerValue with the list's name, as an element has no key of its own to be
    // identified by.
    const QJsonArray ids = arrayOrEmpty(json, "option_category_ids"_L1);
    product.optionCategoryIds.reserve(ids.size());
    for (const QJsonValue &id : ids)
        product.optionCategoryIds.append(integerValue(id, "option_category_ids"_L1));
    return product;
}

// A short form of an option category, read for id and title alone; OptionCategoryItem also reads
// max_selection, rank and status.
ProductOptionGroup ProductOptionGroup::fromJson(const QJsonObject &json)
{
    ProductOptionGroup group;
    group.id = requiredInteger(json, "id"_L1);
    group.title = requiredText(json, "title"_L1);
    return group;
}

OptionCategoryItem OptionCategoryItem::fromJson(const QJsonObject &json)
{
    OptionCategoryItem category;
    category.id = requiredInteger(json, "id"_L1);
    category.title = requiredText(json, "title"_L1);
    category.maxSelection = requiredInteger(json, "max_selection"_L1);
    category.rank = requiredInteger(json, "rank"_L1);
    category.isActive = requiredStatus(json, "status"_L1);
    return category;
}

ProductOptionItem ProductOptionItem::fromJson(const QJsonObject &json)
{
    ProductOptionItem option;
    option.id = requiredInteger(json, "id"_L1);
    option.categoryId = requiredInteger(json, "category_id"_L1);
    option.categoryName = requiredText(json, "category_name"_L1);
    option.title = requiredText(json, "title"_L1);
    option.price = requiredReal(json, "price"_L1);
    option.rank = requiredInteger(json, "rank"_L1);
    option.isActive = requiredStatus(json, "status"_L1);
    return option;
}

BulkPriceProduct BulkPriceProduct::fromJson(const QJsonObject &json)
{
    BulkPriceProduct product;
    product.id = requiredInteger(json, "id"_L1);
    product.categoryId = requiredInteger(json, "category_id"_L1);
    product.categoryName = requiredText(json, "category_name"_L1);
    product.title = requiredText(json, "title"_L1);
    // The value is dropped and the call is made for its check alone: rank must pass the same
    // reader as in the other records, though this type does not store it.
    requiredInteger(json, "rank"_L1);
    for (const QJsonValue &element : arrayOrEmpty(json, "prices"_L1)) {
        // toObject() on a non-object would give an empty object and hide what was wrong. With this
        // test, a list such as [5] is reported as a fault of prices itself.
        if (!element.isObject())
            throw JsonFormatError("expected objects in the list at prices");
        const QJsonObject price = element.toObject();
        // {"variant_id": 7, "price": 12.5} is stored as 12.5 under key 7. A variant with no
        // element in the list gets no entry, which is not the same as a price of zero.
        product.prices.insert(requiredInteger(price, "variant_id"_L1), requiredReal(price, "price"_L1));
    }
    return product;
}

BulkPriceVariant BulkPriceVariant::fromJson(const QJsonObject &json)
{
    BulkPriceVariant variant;
    variant.id = requiredInteger(json, "id"_L1);
    variant.categoryId = requiredInteger(json, "category_id"_L1);
    variant.title = requiredText(json, "title"_L1);
    // Checked and not stored, as for the product's rank.
    requiredInteger(json, "rank"_L1);
    return variant;
}

// One entry is one cell of the price grid: product 3, variant 7 and price 12.5 give {"product_id":
// 3, "variant_id": 7, "price": 12.5}.
OrderedJson BulkPriceEntry::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json.insert(u"product_id"_s, QJsonValue(productId));
    json.insert(u"variant_id"_s, QJsonValue(variantId));
    json.insert(u"price"_s, QJsonValue(price));
    return json;
}

ProductsSnapshot ProductsSnapshot::fromJson(const QJsonObject &data)
{
    ProductsSnapshot snapshot;
    snapshot.products = requiredRecordList<ProductItem>(data, "products"_L1);
    // This is the one snapshot list read with recordList instead of requiredRecordList. The JSON
    // calls it option_categories, while the field is named optionGroups.
    snapshot.optionGroups = recordList<ProductOptionGroup>(data, "option_categories"_L1);
    return snapshot;
}

OptionsSnapshot OptionsSnapshot::fromJson(const QJsonObject &data)
{
    OptionsSnapshot snapshot;
    // The two lists stay flat, as they were sent: an option is tied to its category by categoryId
    // and is not nested inside it.
    snapshot.categories = requiredRecordList<OptionCategoryItem>(data, "categories"_L1);
    snapshot.options = requiredRecordList<ProductOptionItem>(data, "options"_L1);
    return snapshot;
}

BulkPricesSnapshot BulkPricesSnapshot::fromJson(const QJsonObject &data)
{
    BulkPricesSnapshot snapshot;
    // Products and variants are the two axes of the grid. The price of a cell is found in the
    // product's prices under the variant's id.
    snapshot.products = requiredRecordList<BulkPriceProduct>(data, "products"_L1);
    snapshot.variants = requiredRecordList<BulkPriceVariant>(data, "variants"_L1);
    return snapshot;
}

} // namespace velnora
