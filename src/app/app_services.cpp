/*
 * Composes the long-lived services in one coroutine, from the local database outwards. The
 * database is opened first and is the one step awaited; the connection probe and the push
 * initialisation are started and left to run. The REST client is then built over the HTTP client
 * and the database, the authentication repository over the REST client, and the feature
 * repositories over their API services and the authentication. Objects are handed to each other as
 * dereferenced pointers, so a service must exist before the line that passes it on, and the member
 * order in AppServices must keep it alive longer than its users.
 */
#include "app/app_services.h"

#include "core/async/fire_and_forget.h"
#include "core/config/app_config.h"
#include "core/diagnostics/connectivity_diagnostics_api_service.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/network/network_image_loader.h"
#include "core/notifications/push_notification_service.h"
#include "core/platform/credential_store.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"
#include "features/account/data/account_api_service.h"
#include "features/account/data/remote_account_repository.h"
#include "features/auth/data/auth_api_service.h"
#include "features/auth/data/remote_auth_repository.h"
#include "features/products/data/bulk_prices_api_service.h"
#include "features/products/data/categories_api_service.h"
#include "features/products/data/options_api_service.h"
#include "features/products/data/products_api_service.h"
#include "features/products/data/remote_bulk_prices_repository.h"
#include "features/products/data/remote_categories_repository.h"
#include "features/products/data/remote_options_repository.h"
#include "features/products/data/remote_products_repository.h"
#include "features/products/data/remote_variants_repository.h"
#include "features/products/data/variants_api_service.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/data/tickets_api_service.h"
#include "features/orders/data/orders_api_service.h"
#include "features/orders/data/remote_orders_repository.h"

#include "features/integrations/data/integrations_api_service.h"
#include "features/integrations/data/remote_integrations_repository.h"
#include "features/store/data/remote_store_repository.h"
#include "features/store/data/store_api_service.h"

#include <QNetworkAccessManager>

namespace velnora {

// In the initialiser the inner name is the parameter, which hides the member of the same name. The
// reference is bound once and cannot be changed later.
AppServices::AppServices(LocalDatabase &database) : database(database) {}

// Defaulted here and not in the header, because destroying the unique_ptr members needs the
// complete service types, which the header only declares forward.
AppServices::~AppServices() = default;

// The coroutine keeps just the reference, so the push service must live until the initialisation
// has finished.
QCoro::Task<void> initializePushAndAnalytics(PushNotificationService &push)
{
    // The call itself stands inside the try, so an exception thrown before the first suspension is
    // swallowed just like one delivered through the awaited task.
    try {
        co_await push.initialize();
    } catch (...) {
        // A build without push (this one) or a failing platform: never the user's concern.
    }
}

// The settings are taken by value, so they live in the coroutine's frame and stay valid across the
// await, even when the caller passed a temporary.
QCoro::Task<std::unique_ptr<AppServices>> createApplication(CompositionSettings settings)
{
    LocalDatabase &database = settings.database ? *settings.database : LocalDatabase::instance();

    // 1. The local database; a failure ends the composition here.
    co_await database.initialize();

    // Made once the database is open. If a later step throws, this pointer destroys what has been
    // built so far.
    auto services = std::make_unique<AppServices>(database);
    // An empty address falls back to the build's own. This resolved value also decides the update
    // addresses further down, so overriding the API moves those with it.
    const QUrl apiBase = settings.apiBaseUri.isEmpty() ? AppConfig::apiBaseUri() : settings.apiBaseUri;
    // Three cases: a given health address wins; with just an API address given, the health address
    // is derived from that one, so a test server is not paired with the build's health address;
    // with neither, the build's own is used.
    const QUrl health = settings.healthUri.isEmpty()
                            ? (settings.apiBaseUri.isEmpty() ? AppConfig::apiHealthUri()
                                                             : AppConfig::healthUriFor(settings.apiBaseUri))
                            : settings.healthUri;

    // 2. The connection monitor and its first probe (its periodic probe belongs to the signed-in home).
    InternetProbe internetProbe = settings.internetProbe ? settings.internetProbe
                                                         : hostLookupInternetProbe(AppConfig::internetProbeHost());
    // The monitor gets the resolved health address and its own internet probe, not the REST
    // client, so it can be built and started before that client exists.
    services->connectionMonitor = std::make_unique<ApiConnectionController>(health, std::move(internetProbe),
                                                                             settings.connectionTiming);
    // Not awaited, so a slow or missing connection does not hold back the rest of the composition.
    fireAndForget(services->connectionMonitor->checkNow(), "the first connection probe");

    // 3. The REST client on its one long-lived HTTP client.
    services->network = std::make_unique<QNetworkAccessManager>();
    // The client works on the HTTP client by reference. The network member is declared before
    // apiClient and so is destroyed after it.
    services->apiClient = std::make_unique<ApiClient>(apiBase, *services->network, database, settings.apiTiming);

    // 4. Sign-in.
    services->authApi = std::make_unique<AuthApiService>(*services->apiClient);
    // A null credential store is passed on as it is; the choice of the default store is not made
    // here.
    services->tokenStorage = std::make_unique<TokenStorage>(settings.credentialStore);
    services->authRepository =
        std::make_unique<RemoteAuthRepository>(*services->authApi, *services->tokenStorage, database);
    // A plain pointer for the repositories below; the ownership stays with services. They are
    // declared after authRepository and so are destroyed before it.
    RemoteAuthRepository *authRepository = services->authRepository.get();
    // One provider serves the push, incident, table and ticket services, which need an access
    // token but are not given the repository itself.
    AccessTokenProvider accessToken = authRepository->accessTokenProvider();

    // 5. Push registration; its initialisation is not awaited.
    services->pushService = std::make_unique<PushNotificationService>(*services->apiClient, accessToken);
    // The service sits on the heap behind its unique_ptr, so the reference held by the running
    // task stays good when services is returned to the caller.
    fireAndForget(initializePushAndAnalytics(*services->pushService), "push initialisation");

    // 6. The connectivity incident service (started by the dashboard).
    services->incidentService = std::make_unique<ConnectivityDiagnosticsService>(
        std::make_unique<ConnectivityDiagnosticsApiService>(*services->apiClient), accessToken);

    // 7. Per feature, its API service on the REST client and its remote repository over it and the
    //    authentication repository: account,
    services->accountApi = std::make_unique<AccountApiService>(*services->apiClient);
    // The pattern for the features below: the API service is created first because the repository
    // takes it by reference, and both are kept as members so that the reference stays valid.
    services->accountRepository = std::make_unique<RemoteAccountRepository>(*services->accountApi, *authRepository);
    //    then categories, variants, products, options, bulk prices,
    services->categoriesApi = std::make_unique<CategoriesApiService>(*services->apiClient);
    services->categoriesRepository =
        std::make_unique<RemoteCategoriesRepository>(*services->categoriesApi, *authRepository);
    services->variantsApi = std::make_unique<VariantsApiService>(*services->apiClient);
    services->variantsRepository = std::make_unique<RemoteVariantsRepository>(*services->variantsApi, *authRepository);
    services->productsApi = std::make_unique<ProductsApiService>(*services->apiClient);
    services->productsRepository = std::make_unique<RemoteProductsRepository>(*services->productsApi, *authRepository);
    services->optionsApi = std::make_unique<OptionsApiService>(*services->apiClient);
    services->optionsRepository = std::make_unique<RemoteOptionsRepository>(*services->optionsApi, *authRepository);
    services->bulkPricesApi = std::make_unique<BulkPricesApiService>(*services->apiClient);
    services->bulkPricesRepository =
        std::make_unique<RemoteBulkPricesRepository>(*services->bulkPricesApi, *authRepository);
    //    tables, tickets.
    services->tablesApi = std::make_unique<TablesApiService>(*services->apiClient);
    services->ticketsApi = std::make_unique<TicketsApiService>(*services->apiClient);
    // Unlike the catalogue repositories, these two take the token provider in place of the
    // authentication repository.
    services->tablesRepository = std::make_unique<RemoteTablesRepository>(*services->tablesApi, accessToken);
    services->ticketsRepository = std::make_unique<RemoteTicketsRepository>(*services->ticketsApi, accessToken);
    // 8. OfflineFirstTablesRepository (remote tables, database), then OfflineFirstTicketsRepository
    //    (database, remote tickets, offline-first tables).
    services->offlineTablesRepository =
        std::make_unique<OfflineFirstTablesRepository>(*services->tablesRepository, database);
    // Must come after the offline-first tables, which it takes by reference along with the remote
    // tickets. Both are declared earlier in AppServices, so they are destroyed later.
    services->offlineTicketsRepository = std::make_unique<OfflineFirstTicketsRepository>(
        database, *services->ticketsRepository, *services->offlineTablesRepository);
    // 9. Orders, store, integrations, as in 7.
    services->ordersApi = std::make_unique<OrdersApiService>(*services->apiClient);
    services->ordersRepository = std::make_unique<RemoteOrdersRepository>(*services->ordersApi, *authRepository);

    // The self-update of each dashboard, on the update host beside the API.
    services->updateController = settings.updateController;
    // An injected factory is kept untouched; an empty one is replaced. The history factory below
    // is decided separately, so a test may replace one and keep the other.
    if (!services->updateController) {
        const QUrl manifest = AppConfig::updateManifestUriFor(apiBase);
        // The address is captured by value because the factory runs later, when this coroutine's
        // locals are gone. Each call makes a new controller with its own service, installer and
        // version provider, owned by the caller.
        services->updateController = [manifest] {
            return std::make_unique<UpdateController>(std::make_unique<UpdateService>(manifest),
                                                      std::make_unique<UpdateInstaller>(),
                                                      std::make_unique<PackageAppVersionProvider>());
        };
    }
    services->updateHistory = settings.updateHistory;
    if (!services->updateHistory) {
        const QUrl history = AppConfig::updateHistoryUriFor(apiBase);
        services->updateHistory = [history] { return std::make_unique<UpdateHistoryService>(history); };
    }

    // Remote images of the pages (logos, product photos).
    services->imageLoader = std::make_unique<NetworkImageLoader>();
    // The offline queue of the dashboards.
    services->dashboardTickets =
        settings.ticketsRepository ? settings.ticketsRepository : services->offlineTicketsRepository.get();
    // The dashboards' printing service.
    services->printService = settings.printService;
    // Copied as an optional, so an unset limit stays unset and is not turned into zero.
    services->printLimit = settings.printLimit;

    // 9, continued: store and integrations, after orders.
    services->storeApi = std::make_unique<StoreApiService>(*services->apiClient);
    services->storeRepository = std::make_unique<RemoteStoreRepository>(*services->storeApi, *authRepository);
    services->integrationsApi = std::make_unique<IntegrationsApiService>(*services->apiClient);
    services->integrationsRepository =
        std::make_unique<RemoteIntegrationsRepository>(*services->integrationsApi, *authRepository);

    // Hands over the ownership; the services keep their addresses, so the references between them
    // remain valid.
    co_return services;
}

} // namespace velnora
