#pragma once

#include "features/products/data/remote_bulk_prices_repository.h"
#include "features/products/presentation/catalog_controller.h"

#include <QList>

namespace velnora {

using BulkPricesLoadStatus = CatalogLoadStatus;

// The product × variant price grid. A save puts the server's new grid in place without a load.
class BulkPricesController : public CatalogController {
    Q_OBJECT
public:
    explicit BulkPricesController(BulkPricesRepository &repository, QObject *parent = nullptr)
        : CatalogController(parent), repository_(repository)
    {
    }

    const QList<BulkPriceProduct> &products() const { return products_; }
    const QList<BulkPriceVariant> &variants() const { return variants_; }

    QCoro::Task<void> load(bool force = false) override;
    QCoro::Task<bool> save(QList<BulkPriceEntry> entries);

private:
    void setSnapshot(BulkPricesSnapshot &snapshot);

    BulkPricesRepository &repository_;
    QList<BulkPriceProduct> products_;
    QList<BulkPriceVariant> variants_;
};

} // namespace velnora
