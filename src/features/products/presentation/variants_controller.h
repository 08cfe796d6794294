/*
 * Declares the controller that holds the variants list and replaces it after loads and changes,
 * with the save, remove and reorder calls that lead to change.
 */
#pragma once

#include "features/products/data/remote_variants_repository.h"
#include "features/products/presentation/catalog_controller.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace velnora {

using VariantsLoadStatus = CatalogLoadStatus;

// The variants of the categories.
class VariantsController : public CatalogController {
    Q_OBJECT
public:
    explicit VariantsController(VariantsRepository &repository, QObject *parent = nullptr)
        : CatalogController(parent), repository_(repository)
    {
    }

    const QList<ProductVariant> &variants() const { return variants_; }

    QCoro::Task<void> load(bool force = false) override;
    // Without an id a variant is created, with one that variant is updated.
    QCoro::Task<bool> save(std::optional<qint64> id, qint64 categoryId, QString title, bool isActive);
    QCoro::Task<bool> remove(qint64 id);
    QCoro::Task<bool> reorder(QList<qint64> ids);

private:
    QCoro::Task<bool> change(std::function<QCoro::Task<QList<ProductVariant>>()> action);

    // Held by reference, so the repository must outlive the controller and its running tasks.
    VariantsRepository &repository_;
    QList<ProductVariant> variants_;
};

} // namespace velnora
