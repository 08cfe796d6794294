#include "features/integrations/data/remote_integrations_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/integrations/data/integrations_api_service.h"

namespace velnora {

QCoro::Task<QList<IntegrationRecord>> RemoteIntegrationsRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

QCoro::Task<IntegrationResult> RemoteIntegrationsRepository::create(IntegrationInput input)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.create(token, std::move(input));
}

QCoro::Task<IntegrationResult> RemoteIntegrationsRepository::update(int id, IntegrationInput input)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.update(token, id, std::move(input));
}

QCoro::Task<void> RemoteIntegrationsRepository::remove(int id)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.remove(token, id);
}

QCoro::Task<IntegrationResult> RemoteIntegrationsRepository::test(int id)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.test(token, id);
}

QCoro::Task<IntegrationResult> RemoteIntegrationsRepository::approve(int id, QString chainCode)
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.approve(token, id, std::move(chainCode));
}

} // namespace velnora
