/*
 * Declares the store repository that pairs the API service with the session.
 */
#pragma once

#include "features/store/data/store_repository.h"

namespace velnora {

class AuthRepository;
class StoreApiService;

// The store resources with the session's bearer token.
class RemoteStoreRepository : public StoreRepository {
public:
    RemoteStoreRepository(StoreApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<QList<StorePlatform>> list() override;
    QCoro::Task<StorePlatform> updateStatus(int storeId, QString status, std::optional<int> busyMinutes) override;

private:
    // Both are borrowed references and must outlive this object and the tasks it has started.
    StoreApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
