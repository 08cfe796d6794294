/*
 * Joins the session to the bulk price service: both operations await a token, then hand it to the
 * service call of the same name.
 */
#include "features/products/data/remote_bulk_prices_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/products/data/bulk_prices_api_service.h"

namespace velnora {

QCoro::Task<BulkPricesSnapshot> RemoteBulkPricesRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

// entries is taken by value so that the coroutine keeps its own copy while the token is awaited.
QCoro::Task<std::optional<BulkPricesSnapshot>> RemoteBulkPricesRepository::save(QList<BulkPriceEntry> entries)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.save(entries, token);
}

} // namespace velnora
