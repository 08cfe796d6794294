#pragma once

#include "features/integrations/domain/integration_record.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velnora {

// The business's platform integrations.
class IntegrationsRepository {
public:
    virtual ~IntegrationsRepository() = default;

    virtual QCoro::Task<QList<IntegrationRecord>> list() = 0;
    virtual QCoro::Task<IntegrationResult> create(IntegrationInput input) = 0;
    virtual QCoro::Task<IntegrationResult> update(int id, IntegrationInput input) = 0;
    virtual QCoro::Task<void> remove(int id) = 0;
    virtual QCoro::Task<IntegrationResult> test(int id) = 0;
    virtual QCoro::Task<IntegrationResult> approve(int id, QString chainCode) = 0;
};

} // namespace velnora
