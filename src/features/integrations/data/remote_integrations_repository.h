#pragma once

#include "features/integrations/data/integrations_repository.h"

namespace velnora {

class AuthRepository;
class IntegrationsApiService;

// The integration resources with the session's bearer token.
class RemoteIntegrationsRepository : public IntegrationsRepository {
public:
    RemoteIntegrationsRepository(IntegrationsApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<QList<IntegrationRecord>> list() override;
    QCoro::Task<IntegrationResult> create(IntegrationInput input) override;
    QCoro::Task<IntegrationResult> update(int id, IntegrationInput input) override;
    QCoro::Task<void> remove(int id) override;
    QCoro::Task<IntegrationResult> test(int id) override;
    QCoro::Task<IntegrationResult> approve(int id, QString chainCode) override;

private:
    IntegrationsApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
