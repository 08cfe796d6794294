/*
 * Runs a real ApiClient against a scripted HTTP server. The client takes its address from the
 * server and gets a LocalDatabase on a file under the environment's root, so the environment and
 * server are declared before what is built from them.
 */
#pragma once

#include "await_result.h"
#include "scripted_http_responder.h"
#include "test_environment.h"

#include "core/network/api_client.h"
#include "core/storage/local_database.h"
#include "features/auth/data/auth_repository.h"

#include <QNetworkAccessManager>

#include <optional>

namespace velnora::test {

using namespace std::chrono_literals;

// A REST client on a scripted responder with a real database file, and a settable token.
struct ApiFixture {
    static ApiClient::Timing quickTiming()
    {
        ApiClient::Timing timing;
        timing.attemptDeadline = 5000ms;
        timing.firstRetryWait = 5ms;
        timing.laterRetryWait = 5ms;
        return timing;
    }

    ApiFixture()
        : database(env.root() + QStringLiteral("/velnora_offline.db")),
          client(server.url(QStringLiteral("/velnora/v1")), network, database, quickTiming())
    {
    }

    AccessTokenProvider tokenProvider()
    {
        // Reads the token at each call, so a test can change or clear it between requests. The
        // captured fixture must outlive the provider.
        return [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> copy = token; // co_return would move a member out
            co_return copy;
        };
    }

    // Needs at least one recorded request.
    const RecordedRequest &last() const { return server.requests().last(); }

    std::optional<QString> token = QStringLiteral("tkn");
    TestEnvironment env;
    ScriptedHttpResponder server;
    QNetworkAccessManager network;
    LocalDatabase database;
    ApiClient client;
};

} // namespace velnora::test
