#pragma once

#include "features/products/data/remote_categories_repository.h"
#include "features/products/presentation/catalog_controller.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace velnora {

using CategoriesLoadStatus = CatalogLoadStatus;

// The product categories shown on the categories page and offered by the other catalogue pages.
class CategoriesController : public CatalogController {
    Q_OBJECT
public:
    explicit CategoriesController(CategoriesRepository &repository, QObject *parent = nullptr)
        : CatalogController(parent), repository_(repository)
    {
    }

    const QList<ProductCategory> &categories() const { return categories_; }

    QCoro::Task<void> load(bool force = false) override;
    // Creates without an id, changes with one; then re-lists.
    QCoro::Task<bool> save(std::optional<qint64> id, QString title, qint64 rank, bool isActive);
    QCoro::Task<bool> remove(qint64 id);
    QCoro::Task<bool> reorder(QList<qint64> ids);

private:
    QCoro::Task<bool> change(std::function<QCoro::Task<QList<ProductCategory>>()> action);

    CategoriesRepository &repository_;
    QList<ProductCategory> categories_;
};

} // namespace velnora
