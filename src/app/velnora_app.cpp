#include "app/velnora_app.h"

#include "app/app_services.h"
#include "features/orders/data/remote_orders_repository.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "app/startup_view.h"
#include "core/async/exit_work.h"
#include "core/async/fire_and_forget.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/notifications/push_notification_service.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/data/remote_auth_repository.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/login_page.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/integrations/data/remote_integrations_repository.h"
#include "features/store/data/remote_store_repository.h"
#include "features/products/data/remote_bulk_prices_repository.h"
#include "features/products/data/remote_categories_repository.h"
#include "features/products/data/remote_options_repository.h"
#include "features/products/data/remote_products_repository.h"
#include "features/products/data/remote_variants_repository.h"
#include "features/tables/presentation/tables_controller.h"

#include <QVBoxLayout>

namespace velnora {

namespace {

// The notice of a session kept for this run only is longer than most: it stays a while.
constexpr std::chrono::milliseconds signInNoticeDuration{10000};

} // namespace

VelnoraApp::VelnoraApp(std::unique_ptr<AppServices> services, QWidget *parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("velnoraApp"));
    setWindowTitle(QStringLiteral("VELNORA"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);

    PushNotificationService *push = services_->pushService.get();
    authController_ = new AuthController(
        *services_->authRepository, [push]() { return push->unregisterAuthenticatedDevice(); }, this);
    connect(authController_, &ChangeNotifier::changed, this, &VelnoraApp::handleAuthState);
    connect(authController_, &ChangeNotifier::changed, this, &VelnoraApp::rebuildHome);
    rebuildHome();
    // Queued: a restore that finishes at once (a credential read already done) would otherwise
    // change the screen before anyone outside could see the start-up one.
    QMetaObject::invokeMethod(
        this, [this] { fireAndForget(authController_->restoreSession(), "restoring the session"); },
        Qt::QueuedConnection);
}

VelnoraApp::~VelnoraApp()
{
    // The pages go first (the dashboard stops the probe it started), then the controller,
    // then the services the root view disposes; the database is closed by the end of the run,
    // once nothing uses it.
    disconnect(authController_, nullptr, this, nullptr);
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    page_ = nullptr;
    delete authController_;
    authController_ = nullptr;
    services_->pushService->dispose();
    services_->incidentService->dispose();
    services_->connectionMonitor->dispose();
    // At the end of the run, work that must finish (a dashboard's print and its printed call, a
    // ticket change being saved) still uses the repositories: they stay until the process ends.
    ExitWork::instance().keepUntilDone(std::shared_ptr<AppServices>(std::move(services_)));
}

void VelnoraApp::handleAuthState()
{
    if (authController_->status() == AuthStatus::authenticated)
        fireAndForget(services_->pushService->syncAuthenticatedDevice(), "registering the push device");
}

void VelnoraApp::rebuildHome()
{
    Screen wanted = Screen::signIn;
    switch (authController_->status()) {
    case AuthStatus::initializing:
        wanted = Screen::startup;
        break;
    case AuthStatus::unauthenticated:
    case AuthStatus::authenticating:
        wanted = Screen::signIn;
        break;
    case AuthStatus::authenticated:
        wanted = Screen::signedIn;
        break;
    }
    // The shown page follows the controller by itself; it is replaced only when the screen changes.
    if (page_ && wanted == screen_)
        return;
    QWidget *old = page_;
    screen_ = wanted;
    page_ = createPage(wanted);
    layout_->addWidget(page_);
    if (old) {
        layout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    page_->show();
    emit screenChanged(screen_);
}

QWidget *VelnoraApp::createPage(Screen screen)
{
    switch (screen) {
    case Screen::startup:
        return new StartupView(this);
    case Screen::signIn:
        return new LoginPage(*authController_, this);
    case Screen::signedIn: {
        // The features whose controllers and pages are not part of this build get no factory.
        DashboardFeatures features;
        AppServices *services = services_.get();
        features.categories = [services] {
            return std::make_unique<CategoriesController>(*services->categoriesRepository);
        };
        features.variants = [services] { return std::make_unique<VariantsController>(*services->variantsRepository); };
        features.products = [services] { return std::make_unique<ProductsController>(*services->productsRepository); };
        features.options = [services] { return std::make_unique<OptionsController>(*services->optionsRepository); };
        features.bulkPrices = [services] {
            return std::make_unique<BulkPricesController>(*services->bulkPricesRepository);
        };
        // Orders: the three order lists over the one orders repository. The active and past
        // lists and the automation share one record of this session's local order changes.
        OrdersRepository *orders = services_->ordersRepository.get();
        auto changes = std::make_shared<OrderChangeTracker>();
        features.activeOrders = [orders, changes] { return std::make_unique<ActiveOrdersController>(*orders, changes); };
        features.pastOrders = [orders, changes] { return std::make_unique<PastOrdersController>(*orders, changes); };
        features.returns = [orders] { return std::make_unique<ReturnsController>(*orders); };
        features.orderAutomation = [orders](OrderAutomationActions actions, PrinterController *printer) {
            OrderAutomationOptions options;
            options.activeOrders = actions.activeOrders; // its record of changes is the shared one
            return std::make_unique<OrderAutomationController>(std::move(actions.onNotificationActivated),
                                                               std::move(actions.onActiveOrdersChanged), *printer,
                                                               *orders, std::move(options));
        };
        features.updateController = services_->updateController;
        features.updateHistory = services_->updateHistory;
        features.imageLoader = services_->imageLoader.get();
        features.tables = [repository = services_->offlineTablesRepository.get()] {
            return std::make_unique<TablesController>(*repository);
        };
        features.ticketsRepository = services_->dashboardTickets;
        features.printService = services_->printService;
        features.printLimit = services_->printLimit;
        // The ticket screen: the table QR orders over the one orders repository.
        features.ordersRepository = services_->ordersRepository.get();
        features.stores = [repository = services_->storeRepository.get()] {
            return std::make_unique<StoreController>(*repository);
        };
        features.integrations = [repository = services_->integrationsRepository.get()] {
            return std::make_unique<IntegrationsController>(*repository);
        };
        features.apiBaseUri = services_->apiClient->baseUri();
        auto *dashboard = new DashboardPage(*authController_, *authController_->user(), *services_->connectionMonitor,
                                            *services_->incidentService, *services_->accountRepository,
                                            std::move(features), this);
        if (const std::optional<QString> notice = authController_->takeSignInNotice())
            SnackBar::showMessage(dashboard, *notice, SnackBarMode::afterShown, signInNoticeDuration);
        return dashboard;
    }
    }
    return nullptr;
}

} // namespace velnora
