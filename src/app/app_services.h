#pragma once

#include "core/network/api_client.h"
#include "core/network/api_connection_controller.h"
#include "core/network/internet_probe.h"
#include "features/dashboard/domain/dashboard_features.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velnora {

class AccountApiService;
class AuthApiService;
class BulkPricesApiService;
class CategoriesApiService;
class OptionsApiService;
class ProductsApiService;
class RemoteBulkPricesRepository;
class RemoteCategoriesRepository;
class RemoteOptionsRepository;
class RemoteProductsRepository;
class RemoteVariantsRepository;
class VariantsApiService;
class ConnectivityDiagnosticsService;
class CredentialStore;
class LocalDatabase;
class NetworkImageLoader;
class PushNotificationService;
class RemoteAccountRepository;
class RemoteAuthRepository;
class OfflineFirstTablesRepository;
class OfflineFirstTicketsRepository;
class PrintService;
class RemoteTablesRepository;
class RemoteTicketsRepository;
class TablesApiService;
class TicketsApiService;
class OrdersApiService;
class RemoteOrdersRepository;
class TokenStorage;

class IntegrationsApiService;
class RemoteIntegrationsRepository;
class RemoteStoreRepository;
class StoreApiService;

// What the composition step is built on. Every empty value means the fixed setting of the build;
// tests point the addresses at the stand-in server and shorten the delays.
struct CompositionSettings {
    LocalDatabase *database = nullptr;        // none: the process's one LocalDatabase
    QUrl apiBaseUri;                          // empty: AppConfig::apiBaseUri()
    QUrl healthUri;                           // empty: AppConfig::apiHealthUri()
    InternetProbe internetProbe;              // empty: a look-up of AppConfig::internetProbeHost()
    ApiClient::Timing apiTiming;
    ApiConnectionController::Timing connectionTiming;
    std::shared_ptr<CredentialStore> credentialStore; // none: the Secret Service store
    // Each dashboard's self-update. None: a controller on the update manifest beside the API, with
    // the real installer, and the release history beside it.
    DashboardFeatures::Factory<UpdateController> updateController;
    DashboardFeatures::Factory<UpdateHistoryService> updateHistory;
    // The offline queue each dashboard replays and prefetches through (not owned). None: the
    // composition's own.
    OfflineFirstTicketsRepository *ticketsRepository = nullptr;
    // The printing service of the dashboards (not owned). None: the computer's own.
    PrintService *printService = nullptr;
    // The limit of each print of the dashboards. None: `printSubmissionLimit`.
    std::optional<std::chrono::milliseconds> printLimit;
};

// Every long-lived service, built once by the composition step and owned by the root view.
// Members are destroyed in reverse order, so each service outlives those built over it.
struct AppServices {
    explicit AppServices(LocalDatabase &database);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    LocalDatabase &database;                              // lives as long as the process
    std::unique_ptr<ApiConnectionController> connectionMonitor;
    std::unique_ptr<QNetworkAccessManager> network;       // the REST client's one HTTP client
    std::unique_ptr<ApiClient> apiClient;
    std::unique_ptr<AuthApiService> authApi;
    std::unique_ptr<TokenStorage> tokenStorage;
    std::unique_ptr<RemoteAuthRepository> authRepository;
    std::unique_ptr<PushNotificationService> pushService;
    std::unique_ptr<ConnectivityDiagnosticsService> incidentService; // owns its API service
    std::unique_ptr<AccountApiService> accountApi;
    std::unique_ptr<RemoteAccountRepository> accountRepository;
    std::unique_ptr<CategoriesApiService> categoriesApi;
    std::unique_ptr<RemoteCategoriesRepository> categoriesRepository;
    std::unique_ptr<VariantsApiService> variantsApi;
    std::unique_ptr<RemoteVariantsRepository> variantsRepository;
    std::unique_ptr<ProductsApiService> productsApi;
    std::unique_ptr<RemoteProductsRepository> productsRepository;
    std::unique_ptr<OptionsApiService> optionsApi;
    std::unique_ptr<RemoteOptionsRepository> optionsRepository;
    std::unique_ptr<BulkPricesApiService> bulkPricesApi;
    std::unique_ptr<RemoteBulkPricesRepository> bulkPricesRepository;
    // Tables and tickets; the remote repositories are reached through the offline-first ones.
    std::unique_ptr<TablesApiService> tablesApi;
    std::unique_ptr<TicketsApiService> ticketsApi;
    std::unique_ptr<RemoteTablesRepository> tablesRepository;
    std::unique_ptr<RemoteTicketsRepository> ticketsRepository;
    std::unique_ptr<OfflineFirstTablesRepository> offlineTablesRepository;
    // Orders: the REST resources and the repository shared by the order pages, the order
    // automation and the ticket screen.
    std::unique_ptr<OrdersApiService> ordersApi;
    std::unique_ptr<RemoteOrdersRepository> ordersRepository;
    std::unique_ptr<OfflineFirstTicketsRepository> offlineTicketsRepository;
    // How each dashboard makes its self-update controller and release history.
    DashboardFeatures::Factory<UpdateController> updateController;
    DashboardFeatures::Factory<UpdateHistoryService> updateHistory;
    // Images of remote addresses, on an HTTP client of their own.
    std::unique_ptr<NetworkImageLoader> imageLoader;
    // What the dashboards replay and prefetch through: the settings' repository, else the
    // composition's own offline-first tickets repository once it builds one; none: no replay.
    OfflineFirstTicketsRepository *dashboardTickets = nullptr;
    // What the dashboards print through (not owned): the settings' service; none: their own.
    PrintService *printService = nullptr;
    // The settings' limit of each print; none: the printer controller's own.
    std::optional<std::chrono::milliseconds> printLimit;

    // Platform stores and integrations, after orders.
    std::unique_ptr<StoreApiService> storeApi;
    std::unique_ptr<RemoteStoreRepository> storeRepository;
    std::unique_ptr<IntegrationsApiService> integrationsApi;
    std::unique_ptr<RemoteIntegrationsRepository> integrationsRepository;

    // Per feature, its API service and repository join here in the order the composition
    // builds them: account and the catalogue (above); tables and tickets (the
    //   remote ones reachable only through OfflineFirstTablesRepository and
    //   OfflineFirstTicketsRepository); orders, store, integrations.
};

// The composition step: opens the local database (the only step awaited, and the only one that
// can fail), then builds every service once. Throws when the database cannot be opened; nothing
// else is built then.
QCoro::Task<std::unique_ptr<AppServices>> createApplication(CompositionSettings settings = {});

// Awaits the push service's initialisation; any failure is swallowed.
QCoro::Task<void> initializePushAndAnalytics(PushNotificationService &push);

} // namespace velnora
