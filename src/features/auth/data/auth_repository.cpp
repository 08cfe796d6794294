/*
 * Both overloads await a token from their own source, a repository or a function value, and pass
 * it through one check, so a caller gets a non-empty token or the same 401 exception.
 */
#include "features/auth/data/auth_repository.h"

#include "core/network/api_exception.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

QString tokenOrFail(const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        throw ApiException(u"Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."_s, 401, false);
    return *token;
}

} // namespace

QCoro::Task<QString> requireAccessToken(AuthRepository &auth)
{
    const std::optional<QString> token = co_await auth.accessToken();
    co_return tokenOrFail(token);
}

QCoro::Task<QString> requireAccessToken(AccessTokenProvider provider)
{
    const std::optional<QString> token = co_await provider();
    co_return tokenOrFail(token);
}

} // namespace velnora
