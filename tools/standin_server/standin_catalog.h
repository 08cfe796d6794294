#pragma once

#include "standin_server.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace velnora::standin {

// The stand-in's in-memory product catalogue, one per business (the token's account decides).
class StandinCatalog : public QObject {
    Q_OBJECT
public:
    struct Category {
        qint64 id = 0;
        QString title;
        qint64 rank = 0;
        int status = 1;
    };
    struct Variant {
        qint64 id = 0;
        qint64 categoryId = 0;
        QString title;
        qint64 rank = 0;
        int status = 1;
    };
    struct Product {
        qint64 id = 0;
        qint64 categoryId = 0;
        QString title;
        std::optional<QString> description;
        std::optional<QString> imageFile; // a file under the uploads path, served or not
        qint64 rank = 0;
        double price = 0;
        int status = 1;
        QList<qint64> optionCategoryIds;
    };
    struct OptionCategory {
        qint64 id = 0;
        QString title;
        qint64 maxSelection = 0;
        qint64 rank = 0;
        int status = 1;
    };
    struct Option {
        qint64 id = 0;
        qint64 categoryId = 0;
        QString title;
        double price = 0;
        qint64 rank = 0;
        int status = 1;
    };
    struct Business {
        QList<Category> categories;
        QList<Variant> variants;
        QList<Product> products;
        QList<OptionCategory> optionCategories;
        QList<Option> options;
        QMap<QPair<qint64, qint64>, double> prices; // (product, variant) -> price
        qint64 nextId = 1000;
    };

    static StandinCatalog &of(StandinServer &server);

    Business &business(int businessId);
    // Uploaded and sample images by file name, with their content types.
    QHash<QString, QPair<QByteArray, QByteArray>> images;

    // Test control: creates, updates and the bulk save store the change but answer
    // {"data":{}} (the bulk save: a grid whose rows carry no "rank").
    bool answerWithoutRecords = false;

    static QString uploadsPath() { return QStringLiteral("/velnora/cdn/uploads/products/"); }

private:
    using QObject::QObject;
    QHash<int, Business> businesses_;
};

// The catalogue resources: categories, variants, products, options, option categories, bulk
// prices, and the uploaded product images.
void registerCatalogRoutes(StandinServer &server);

} // namespace velnora::standin
