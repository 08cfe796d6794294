#pragma once

#include "features/products/domain/catalog_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class AuthRepository;
class BulkPricesApiService;

// The product × variant price grid of the signed-in business.
class BulkPricesRepository {
public:
    virtual ~BulkPricesRepository() = default;

    virtual QCoro::Task<BulkPricesSnapshot> list() = 0;
    virtual QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry> entries) = 0;
};

// Each operation takes the session's token first (no token: the 401 ApiException, nothing sent),
// then passes the service's result or failure through unchanged.
class RemoteBulkPricesRepository : public BulkPricesRepository {
public:
    RemoteBulkPricesRepository(BulkPricesApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<BulkPricesSnapshot> list() override;
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry> entries) override;

private:
    BulkPricesApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
