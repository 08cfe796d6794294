#pragma once

// A sign-in flow over the in-process stand-in server: a real LocalDatabase file, the real REST
// client with short retry waits, the session's Secret Service for the token, and the sign-in
// repository. Header-only; tests using it link velnora_standin.

#include "core/network/api_client.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_api_service.h"
#include "features/auth/data/remote_auth_repository.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "test_environment.h"

#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

namespace velnora::test {

struct AuthFlow {
    static ApiClient::Timing fastTiming()
    {
        ApiClient::Timing timing;
        timing.attemptDeadline = std::chrono::milliseconds(5000);
        timing.firstRetryWait = std::chrono::milliseconds(1);
        timing.laterRetryWait = std::chrono::milliseconds(1);
        return timing;
    }

    AuthFlow()
        : database(env.root() + QStringLiteral("/velnora_offline.db"))
    {
        ConnectionAvailability::instance().reset();
        standin::registerSampleApi(server);
        port = server.start();
        QVERIFY(port != 0);
        client = std::make_unique<ApiClient>(QUrl(server.baseUrl()), network, database, fastTiming());
        api = std::make_unique<AuthApiService>(*client);
        VELNORA_AWAIT(database.initialize());
        VELNORA_AWAIT(tokens.deleteToken());
        repository = newRepository();
    }

    ~AuthFlow()
    {
        ConnectionAvailability::instance().reset();
        awaitResult(tokens.deleteToken());
    }

    // A repository as after a restart: nothing in memory, the same database and credential.
    std::unique_ptr<RemoteAuthRepository> newRepository()
    {
        return std::make_unique<RemoteAuthRepository>(*api, tokens, database);
    }

    // The server's listening socket closed: every request fails to connect.
    void stopServer() { server.stop(); }
    void restartServer() { QCOMPARE(server.start(port), port); }

    static const standin::StandinAccount &ayse() { return standin::sampleAccounts().at(0); }
    static const standin::StandinAccount &mehmet() { return standin::sampleAccounts().at(1); }
    static const standin::StandinAccount &zeynep() { return standin::sampleAccounts().at(2); }

    TestEnvironment env;
    standin::StandinServer server;
    quint16 port = 0;
    LocalDatabase database;
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<AuthApiService> api;
    TokenStorage tokens;
    std::unique_ptr<RemoteAuthRepository> repository;
};

} // namespace velnora::test
