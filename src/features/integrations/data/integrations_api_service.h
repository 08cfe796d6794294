#pragma once

#include "features/integrations/domain/integration_record.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velnora {

class ApiClient;

// The integration resources of the REST API.
class IntegrationsApiService {
public:
    explicit IntegrationsApiService(ApiClient &client) : client_(client) {}

    // GET "integrations" (read cache allowed); data.integrations in the server's order.
    QCoro::Task<QList<IntegrationRecord>> list(QString token);
    QCoro::Task<IntegrationResult> create(QString token, IntegrationInput input);
    QCoro::Task<IntegrationResult> update(QString token, int id, IntegrationInput input);
    // The answer is not read.
    QCoro::Task<void> remove(QString token, int id);
    QCoro::Task<IntegrationResult> test(QString token, int id);
    QCoro::Task<IntegrationResult> approve(QString token, int id, QString chainCode);

private:
    ApiClient &client_;
};

} // namespace velnora
