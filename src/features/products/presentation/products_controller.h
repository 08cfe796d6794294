#pragma once

#include "features/products/data/remote_products_repository.h"
#include "features/products/presentation/catalog_controller.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace velnora {

using ProductsLoadStatus = CatalogLoadStatus;

// The products with the option groups they may offer; both lists come from one answer.
class ProductsController : public CatalogController {
    Q_OBJECT
public:
    explicit ProductsController(ProductsRepository &repository, QObject *parent = nullptr)
        : CatalogController(parent), repository_(repository)
    {
    }

    const QList<ProductItem> &products() const { return products_; }
    const QList<ProductOptionGroup> &optionGroups() const { return optionGroups_; }

    QCoro::Task<void> load(bool force = false) override;
    // Creates without an id, changes with one; the image bytes go only when newly chosen.
    QCoro::Task<bool> save(std::optional<qint64> id, qint64 categoryId, QString title, QString description,
                           double price, bool isActive, QList<qint64> optionCategoryIds,
                           std::optional<QByteArray> imageBytes = std::nullopt);
    QCoro::Task<bool> remove(qint64 id);
    QCoro::Task<bool> reorder(QList<qint64> ids);

private:
    QCoro::Task<bool> change(std::function<QCoro::Task<ProductsSnapshot>()> action);
    void setSnapshot(ProductsSnapshot &snapshot);

    ProductsRepository &repository_;
    QList<ProductItem> products_;
    QList<ProductOptionGroup> optionGroups_;
};

} // namespace velnora
