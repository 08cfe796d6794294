/*
 * Stands in for the product repository and the open-file dialog, so page tests can create, edit,
 * delete and pick images without a server or a native dialog. Each repository call is first logged
 * and may fail there; create, update and remove then change `stored`, which the next list answers.
 * The picker hands out scripted paths, and `productItem` builds the records a test starts from.
 */
#pragma once

#include "catalog_page_fakes.h"

#include "features/products/presentation/image_file_picker.h"
#include "features/products/presentation/products_controller.h"

#include <QStringList>

namespace velnora::test {

// Products kept in memory; changes apply to them, so the re-list shows what was saved.
class FakeProductsRepository : public ProductsRepository {
public:
    CallLog log;
    ProductsSnapshot stored;
    // The image of the last create or update that passed its scripted outcome; nullopt when that
    // save sent none. A failed save leaves the former value.
    std::optional<QByteArray> lastImage;

    QCoro::Task<ProductsSnapshot> list() override
    {
        co_await log.run(QStringLiteral("list"));
        ProductsSnapshot copy = stored;
        co_return copy;
    }
    QCoro::Task<std::optional<ProductItem>> create(qint64 categoryId, QString title, QString description, double price,
                                                   bool isActive, QList<qint64> optionCategoryIds,
                                                   std::optional<QByteArray> imageBytes) override
    {
        // The text is built before the wait, so it shows the arguments even when the call then
        // fails.
        co_await log.run(describe(QStringLiteral("create"), categoryId, title, description, price, isActive,
                                  optionCategoryIds, imageBytes));
        lastImage = imageBytes;
        ProductItem item;
        // Counted before the append: with four products stored the new one gets 504.
        item.id = 500 + stored.products.size();
        item.categoryId = categoryId;
        item.title = title;
        item.description = description;
        item.price = price;
        item.isActive = isActive;
        item.optionCategoryIds = optionCategoryIds;
        item.rank = 99;
        stored.products.append(item);
        // Create answers the full record while update answers nullopt, so callers meet both kinds
        // of answer.
        co_return item;
    }
    QCoro::Task<std::optional<ProductItem>> update(qint64 id, qint64 categoryId, QString title, QString description,
                                                   double price, bool isActive, QList<qint64> optionCategoryIds,
                                                   std::optional<QByteArray> imageBytes) override
    {
        co_await log.run(describe(QStringLiteral("update %1").arg(id), categoryId, title, description, price, isActive,
                                  optionCategoryIds, imageBytes));
        lastImage = imageBytes;
        // Rank, category name and image URL are left alone: a product moved to another category
        // keeps the old `categoryName` in `stored`. An unknown id changes nothing.
        for (ProductItem &item : stored.products) {
            if (item.id == id) {
                item.categoryId = categoryId;
                item.title = title;
                item.description = description;
                item.price = price;
                item.isActive = isActive;
                item.optionCategoryIds = optionCategoryIds;
            }
        }
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64 id) override
    {
        co_await log.run(QStringLiteral("delete %1").arg(id));
        stored.products.removeIf([id](const ProductItem &p) { return p.id == id; });
    }
    QCoro::Task<void> reorder(QList<qint64> ids) override
    {
        // Only logged; neither the order nor the ranks in `stored` change.
        co_await log.run(QStringLiteral("reorder ") + idsText(ids));
    }

private:
    static QString describe(const QString &what, qint64 categoryId, const QString &title, const QString &description,
                            double price, bool isActive, const QList<qint64> &options,
                            const std::optional<QByteArray> &image)
    {
        // The price is written with 17 significant digits, enough to tell any two doubles apart:
        // 12.5 stays "12.5", but 0.1 reads "0.10000000000000001". The image appears by its byte
        // count; its content is checked through `lastImage`.
        return QStringLiteral("%1 %2 category %3 desc '%4' price %5 status %6 options %7 image %8")
            .arg(what, title)
            .arg(categoryId)
            .arg(description)
            .arg(QString::number(price, 'g', 17))
            .arg(isActive ? 1 : 0)
            .arg(idsText(options), image ? QString::number(image->size()) : QStringLiteral("none"));
    }
};

// An open-file dialog that answers the scripted paths in turn (empty: cancelled).
class FakeImageFilePicker : public ImageFilePicker {
public:
    QStringList answers;
    // Counts each request, also those made after `answers` has run out.
    int asked = 0;

    QString pickImageFile(QWidget *) override
    {
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

// `options` and `imageUrl` are taken by value so that they can be moved into the item. The
// description is not set; a test that needs one assigns it afterwards.
inline ProductItem productItem(qint64 id, qint64 categoryId, const QString &categoryName, const QString &title,
                               qint64 rank, double price, bool isActive, QList<qint64> options = {},
                               std::optional<QString> imageUrl = std::nullopt)
{
    ProductItem item;
    item.id = id;
    item.categoryId = categoryId;
    item.categoryName = categoryName;
    item.title = title;
    item.rank = rank;
    item.price = price;
    item.isActive = isActive;
    item.optionCategoryIds = std::move(options);
    item.imageUrl = std::move(imageUrl);
    return item;
}

} // namespace velnora::test
