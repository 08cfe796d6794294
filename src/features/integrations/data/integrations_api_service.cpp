#include "features/integrations/data/integrations_api_service.h"

#include "core/json/strict_json.h"
#include "core/network/api_client.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

QString itemPath(int id, const QString &suffix = {})
{
    return u"integrations/"_s + QString::number(id) + suffix;
}

} // namespace

QCoro::Task<QList<IntegrationRecord>> IntegrationsApiService::list(QString token)
{
    const QJsonObject answer = co_await client_.get(u"integrations"_s, token);
    co_return recordList<IntegrationRecord>(requiredObject(answer, "data"_L1), "integrations"_L1);
}

QCoro::Task<IntegrationResult> IntegrationsApiService::create(QString token, IntegrationInput input)
{
    OrderedJson body = input.toJson();
    input = {};
    const QJsonObject answer = co_await client_.postOrdered(u"integrations"_s, token, std::move(body));
    co_return IntegrationResult::fromAnswer(answer);
}

QCoro::Task<IntegrationResult> IntegrationsApiService::update(QString token, int id, IntegrationInput input)
{
    OrderedJson body = input.toJson();
    input = {};
    const QJsonObject answer = co_await client_.putOrdered(itemPath(id), std::move(body), token);
    co_return IntegrationResult::fromAnswer(answer);
}

QCoro::Task<void> IntegrationsApiService::remove(QString token, int id)
{
    co_await client_.deleteRequest(itemPath(id), token);
}

QCoro::Task<IntegrationResult> IntegrationsApiService::test(QString token, int id)
{
    const QJsonObject answer = co_await client_.post(itemPath(id, u"/test"_s), token);
    co_return IntegrationResult::fromAnswer(answer);
}

QCoro::Task<IntegrationResult> IntegrationsApiService::approve(QString token, int id, QString chainCode)
{
    QJsonObject body;
    body.insert(u"chain_code"_s, chainCode);
    const QJsonObject answer = co_await client_.post(itemPath(id, u"/approve"_s), token, body);
    co_return IntegrationResult::fromAnswer(answer);
}

} // namespace velnora
