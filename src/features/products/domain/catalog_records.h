#pragma once

#include "core/json/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velnora {

// The catalogue as the server sends it. Every reader is strict: a missing key or a value of the
// wrong kind throws JsonFormatError, no default is filled in. Ids and ranks are JSON numbers
// truncated toward zero; "status" is shown only when it truncates to exactly 1. Lists keep the
// server's order, hidden entries included.

struct ProductCategory {
    qint64 id = 0;
    QString title;
    qint64 rank = 0;
    bool isActive = false;

    static ProductCategory fromJson(const QJsonObject &json);
};

struct ProductVariant {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString categoryName;
    QString title;
    qint64 rank = 0;
    bool isActive = false;

    static ProductVariant fromJson(const QJsonObject &json);
};

struct ProductItem {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString categoryName;
    QString title;
    QString description;            // null or missing: empty
    std::optional<QString> imageUrl; // null or missing: none; "" stays ""
    qint64 rank = 0;
    double price = 0;
    bool isActive = false;
    QList<qint64> optionCategoryIds; // null or missing: empty

    static ProductItem fromJson(const QJsonObject &json);
};

// The short form of an option category offered as a choice on the products page.
struct ProductOptionGroup {
    qint64 id = 0;
    QString title;

    static ProductOptionGroup fromJson(const QJsonObject &json);
};

struct OptionCategoryItem {
    qint64 id = 0;
    QString title;
    qint64 maxSelection = 0; // 0: no limit
    qint64 rank = 0;
    bool isActive = false;

    static OptionCategoryItem fromJson(const QJsonObject &json);
};

struct ProductOptionItem {
    qint64 id = 0;
    qint64 categoryId = 0; // the option category
    QString categoryName;
    QString title;
    double price = 0;      // added to the product's price
    qint64 rank = 0;
    bool isActive = false;

    static ProductOptionItem fromJson(const QJsonObject &json);
};

// One row of the product × variant price grid. "rank" must be present but is not kept.
struct BulkPriceProduct {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString categoryName;
    QString title;
    QMap<qint64, double> prices; // by variant id; a later element for the same variant wins

    static BulkPriceProduct fromJson(const QJsonObject &json);
};

// One variant column kind of the grid. "rank" must be present but is not kept.
struct BulkPriceVariant {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString title;

    static BulkPriceVariant fromJson(const QJsonObject &json);
};

// One price sent by the bulk save.
struct BulkPriceEntry {
    qint64 productId = 0;
    qint64 variantId = 0;
    double price = 0;

    // {"product_id","variant_id","price"} in that order.
    OrderedJson toJson() const;
};

struct ProductsSnapshot {
    QList<ProductItem> products;
    QList<ProductOptionGroup> optionGroups;

    // "products" required, "option_categories" may be missing or null.
    static ProductsSnapshot fromJson(const QJsonObject &data);
};

struct OptionsSnapshot {
    QList<OptionCategoryItem> categories;
    QList<ProductOptionItem> options;

    static OptionsSnapshot fromJson(const QJsonObject &data);
};

struct BulkPricesSnapshot {
    QList<BulkPriceProduct> products;
    QList<BulkPriceVariant> variants;

    static BulkPricesSnapshot fromJson(const QJsonObject &data);
};

} // namespace velnora
