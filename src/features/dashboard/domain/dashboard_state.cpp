#include "features/dashboard/domain/dashboard_state.h"

#include "core/async/fire_and_forget.h"
#include "core/config/app_config.h"
#include "core/network/api_exception.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"
#include "features/printing/presentation/printer_controller.h"

#include <QPointer>
#include <QTimer>

#include <exception>
#include <vector>

namespace velnora {

using namespace Qt::StringLiterals;
namespace T = DashboardTitles;

namespace {

template <typename Controller>
void disposeController(const std::unique_ptr<Controller> &controller)
{
    if (controller)
        controller->dispose();
}

template <typename Controller, typename Factory>
std::unique_ptr<Controller> make(const Factory &factory)
{
    return factory ? factory() : nullptr;
}

// Starts a load nobody awaits.
void startLoad(FeatureController *controller, bool force, const char *what)
{
    if (controller)
        fireAndForget(controller->load(force), what);
}

// Keeps the disposed order automation until its print in flight has written its ledger entry
// and made its printed call, and ends once the printer's print in flight (also one by hand) has
// returned.
QCoro::Task<void> retireAfterPrint(std::unique_ptr<OrderAutomationController> automation, PrinterController *printer)
{
    if (automation)
        co_await automation->finishPrintInFlight();
    if (printer)
        co_await printer->finishPrint();
}

std::unique_ptr<UpdateController> makeUpdateController(const DashboardFeatures &features)
{
    if (features.updateController)
        return features.updateController();
    return std::make_unique<UpdateController>(std::make_unique<UpdateService>(AppConfig::updateManifestUri()),
                                              std::make_unique<UpdateInstaller>(),
                                              std::make_unique<PackageAppVersionProvider>());
}

std::unique_ptr<UpdateHistoryService> makeUpdateHistory(const DashboardFeatures &features)
{
    if (features.updateHistory)
        return features.updateHistory();
    return std::make_unique<UpdateHistoryService>(AppConfig::updateHistoryUri());
}

} // namespace

DashboardState::DashboardState(DashboardHost &host, DashboardFeatures features, QObject *parent)
    : ChangeNotifier(parent), host_(host), features_(std::move(features))
{
}

DashboardState::~DashboardState()
{
    dispose();
}

void DashboardState::start()
{
    if (started_ || disposed_)
        return;
    started_ = true;

    // Printer first; it is initialised beside the order automation.
    host_.createPrinterController();

    activeOrdersController_ = make<ActiveOrdersController>(features_.activeOrders);
    pastOrdersController_ = make<PastOrdersController>(features_.pastOrders);
    returnsController_ = make<ReturnsController>(features_.returns);
    startLoad(activeOrdersController_.get(), false, "active orders load");
    startLoad(pastOrdersController_.get(), false, "past orders load");
    startLoad(returnsController_.get(), false, "returns load");

    storeController_ = make<StoreController>(features_.stores);
    startLoad(storeController_.get(), false, "stores load");
    integrationsController_ = make<IntegrationsController>(features_.integrations);
    startLoad(integrationsController_.get(), false, "integrations load");

    if (features_.orderAutomation) {
        QPointer<DashboardState> self(this);
        OrderAutomationActions actions;
        actions.onNotificationActivated = [self] {
            if (self)
                self->openActiveOrdersFromNotification();
        };
        actions.onActiveOrdersChanged = [self](const QList<OrderPreview> &orders) {
            if (self)
                self->onActiveOrdersChanged(orders);
        };
        actions.activeOrders = activeOrdersController_.get();
        orderAutomationController_ = features_.orderAutomation(std::move(actions), host_.printerController());
    }
    fireAndForget(initializeOrderServices(), "order services start");

    // The first update check runs now, then every six hours; the history loads with its page.
    updateController_ = makeUpdateController(features_);
    fireAndForget(updateController_->initialize(), "update check");
    updateHistoryService_ = makeUpdateHistory(features_);

    const bool connectedAtStart = host_.isConnected();
    lastConnected_ = connectedAtStart;
    host_.listenToConnection([self = QPointer<DashboardState>(this)] {
        if (self)
            self->onApiConnectionChanged();
    });
    fireAndForget(initializeConnectivityDiagnostics(), "connectivity diagnostics start");

    host_.createAccountController();

    categoriesController_ = make<CategoriesController>(features_.categories);
    startLoad(categoriesController_.get(), false, "categories load");
    variantsController_ = make<VariantsController>(features_.variants);
    startLoad(variantsController_.get(), false, "variants load");
    productsController_ = make<ProductsController>(features_.products);
    startLoad(productsController_.get(), false, "products load");
    optionsController_ = make<OptionsController>(features_.options);
    startLoad(optionsController_.get(), false, "options load");
    bulkPricesController_ = make<BulkPricesController>(features_.bulkPrices);
    startLoad(bulkPricesController_.get(), false, "bulk prices load");

    tablesController_ = make<TablesController>(features_.tables);
    // Changes queued while the panel was closed offline reach the server only through a
    // synchronisation: a dashboard that starts connected runs one now, which also fetches the
    // offline data after the replay, so the tables chain leaves that to it.
    if (connectedAtStart)
        fireAndForget(syncOfflineChanges(), "offline synchronisation");
    fireAndForget(loadTablesAndWarmOfflineData(), "tables start-up load");
}

void DashboardState::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    if (!started_)
        return;

    updateController_->dispose();
    updateHistoryService_->dispose();
    host_.stopPeriodicProbe();
    host_.stopListeningToConnection();
    host_.stopDiagnostics();

    host_.disposeAccountController();
    disposeController(categoriesController_);
    disposeController(variantsController_);
    disposeController(productsController_);
    disposeController(optionsController_);
    disposeController(bulkPricesController_);
    disposeController(tablesController_);

    // The order automation prints through the printer controller and feeds the order lists:
    // it stops before either goes. An automatic print already handed to the printer ends, writes
    // its ledger entry and makes its printed call first, and any print in flight (one by hand
    // too) returns; the printer controller is disposed after them, and the process does not end
    // before (the dashboard's host registers the step).
    disposeController(orderAutomationController_);
    std::unique_ptr<OrderAutomationController> printing;
    if (orderAutomationController_ && orderAutomationController_->hasPrintInFlight())
        printing = std::move(orderAutomationController_);
    PrinterController *printer = host_.printerController();
    host_.disposePrinterController(
        retireAfterPrint(std::move(printing), printer && printer->printing() ? printer : nullptr));

    disposeController(activeOrdersController_);
    disposeController(pastOrdersController_);
    disposeController(returnsController_);
    disposeController(storeController_);
    disposeController(integrationsController_);
}

QCoro::Task<void> DashboardState::initializeOrderServices()
{
    // Announcing needs no printer: the automation starts beside the printer's settings and list,
    // which may take up to the listing's limit; an automatic print meanwhile waits for them.
    fireAndForget(host_.initializePrinter(), "printer start");
    if (orderAutomationController_)
        co_await orderAutomationController_->initialize();
}

QCoro::Task<void> DashboardState::initializeConnectivityDiagnostics()
{
    QPointer<DashboardState> self(this);
    std::exception_ptr failure;
    try {
        co_await host_.startDiagnostics();
    } catch (...) {
        failure = std::current_exception(); // reported below, once the probe runs
    }
    // A dashboard disposed meanwhile has stopped the probe; it must not start it again.
    if (self && !self->disposed_)
        host_.startPeriodicProbe();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DashboardState::loadTablesAndWarmOfflineData()
{
    if (!tablesController_)
        co_return;
    QPointer<DashboardState> self(this);
    co_await tablesController_->load(false);
    if (!self || self->disposed_ || syncStarted_ || !host_.isConnected())
        co_return;
    co_await prefetchOfflineData();
}

QCoro::Task<void> DashboardState::prefetchOfflineData()
{
    OfflineFirstTicketsRepository *tickets = features_.ticketsRepository;
    if (!tickets)
        co_return;
    QList<qint64> ids;
    if (tablesController_) {
        const QList<RestaurantTable> tables = tablesController_->tables();
        for (const RestaurantTable &table : tables)
            ids.append(table.id);
    }
    co_await tickets->prepareOfflineData(std::move(ids));
}

void DashboardState::onActiveOrdersChanged(const QList<OrderPreview> &orders)
{
    if (disposed_)
        return;
    if (activeOrdersController_)
        activeOrdersController_->replaceOrders(orders);
    startLoad(pastOrdersController_.get(), false, "past orders load");
}

// --- navigation -------------------------------------------------------------------------

void DashboardState::navigateTo(const QString &item, const std::optional<QString> &child, bool refresh,
                                bool remember, const std::optional<TablePreview> &table)
{
    if (disposed_)
        return;
    // The refresh is queued before the rebuild, so it runs before whatever the new page queues
    // for its first frame: the page's own first load then finds its data loading already.
    const bool moved = navigator_.moveTo(DashboardLocation{item, child, table}, remember);
    if (refresh)
        schedulePageRefresh();
    if (moved)
        notifyListeners();
}

void DashboardState::navigateBack()
{
    if (disposed_)
        return;
    // A back step moves without being recorded and refreshes the page it lands on.
    if (navigator_.back()) {
        schedulePageRefresh();
        notifyListeners();
    }
}

void DashboardState::openTable(const TablePreview &table)
{
    navigateTo(location().item, location().child, false, true, table);
}

void DashboardState::openAccountPage(const QString &title)
{
    navigateTo(title, std::nullopt);
}

void DashboardState::handleNavigation(const QString &item, const std::optional<QString> &child)
{
    if (disposed_)
        return;
    if (requiresLiveConnection(item, child) && !host_.isConnected()) {
        emit snackBarRequested(offlineRefusalText, true, offlineRefusalDurationMs);
        return;
    }
    if (!isAcceptedNavigationTarget(item, child))
        return;
    navigateTo(item, child);
    emit closeDrawerRequested();
    if (item == T::orders && child == T::activeOrders && orderAutomationController_)
        orderAutomationController_->markOrdersSeen();
}

void DashboardState::handleMobileNavigation(int index)
{
    switch (index) {
    case 0:
        handleNavigation(T::tables);
        break;
    case 1:
        handleNavigation(T::orders, T::activeOrders);
        break;
    case 2:
        emit openDrawerRequested();
        break;
    default:
        break;
    }
}

void DashboardState::openActiveOrdersFromNotification()
{
    if (disposed_ || !host_.isConnected())
        return;
    navigateTo(T::orders, T::activeOrders);
    if (orderAutomationController_)
        orderAutomationController_->markOrdersSeen();
}

// --- refresh ----------------------------------------------------------------------------

void DashboardState::schedulePageRefresh()
{
    // After the next frame: the rebuild queued by the move is painted first. It refreshes the page
    // it was queued for; a page the user has moved on to meanwhile is left alone.
    const QString key = pageKey();
    QTimer::singleShot(0, this, [this, key] {
        if (!disposed_ && pageKey() == key)
            fireAndForget(refreshCurrentPage(), "page refresh");
    });
}

void DashboardState::rebuildKeyedPages()
{
    if (disposed_)
        return;
    ++pageRefreshCounter_;
    notifyListeners();
}

QCoro::Task<void> DashboardState::reloadTablesThenRebuild()
{
    QPointer<DashboardState> self(this);
    const QString key = pageKey();
    if (tablesController_)
        co_await tablesController_->load(true);
    // Only the page the refresh was for: one opened while the tables loaded is already new.
    if (self && self->pageKey() == key)
        self->rebuildKeyedPages();
}

QCoro::Task<void> DashboardState::runRefreshOperation(RefreshOperation operation)
{
    using Op = RefreshOperation;
    FeatureController *controller = nullptr;
    bool force = true;
    switch (operation) {
    case Op::reloadTables:
        if (tablesController_)
            co_await tablesController_->load(true);
        co_return;
    case Op::rebuildKeyedPage:
        rebuildKeyedPages();
        co_return;
    case Op::checkOrdersNow:
        if (orderAutomationController_)
            co_await orderAutomationController_->checkNow();
        co_return;
    case Op::refreshPrinters:
        co_await host_.refreshPrinters();
        co_return;
    case Op::loadProfile:
        co_await host_.reloadProfile();
        co_return;
    case Op::refreshConnectivityLog:
        co_await host_.refreshDiagnostics();
        co_return;
    case Op::loadActiveOrders:
        controller = activeOrdersController_.get();
        force = false;
        break;
    case Op::loadPastOrders:
        controller = pastOrdersController_.get();
        force = false;
        break;
    case Op::loadReturns:
        controller = returnsController_.get();
        force = false;
        break;
    case Op::loadStores:
        controller = storeController_.get();
        force = false;
        break;
    case Op::loadIntegrations:
        controller = integrationsController_.get();
        force = false;
        break;
    case Op::loadCategories:
        controller = categoriesController_.get();
        break;
    case Op::loadVariants:
        controller = variantsController_.get();
        break;
    case Op::loadProducts:
        controller = productsController_.get();
        break;
    case Op::loadOptions:
        controller = optionsController_.get();
        break;
    case Op::loadBulkPrices:
        controller = bulkPricesController_.get();
        break;
    }
    if (controller)
        co_await controller->load(force);
}

QCoro::Task<void> DashboardState::refreshCurrentPage()
{
    if (disposed_)
        co_return;
    QPointer<DashboardState> self(this);
    // Every operation starts now and runs concurrently; the refresh ends when all have ended.
    std::vector<QCoro::Task<void>> running;
    if (host_.isConnected())
        running.push_back(host_.refreshCurrentUser());
    const QList<RefreshOperation> plan = refreshPlan(location());
    if (plan.contains(RefreshOperation::reloadTables) && plan.contains(RefreshOperation::rebuildKeyedPage)) {
        // The ticket screen is built anew once the tables have been reloaded.
        running.push_back(reloadTablesThenRebuild());
    } else {
        for (RefreshOperation operation : plan)
            running.push_back(runRefreshOperation(operation));
    }

    std::exception_ptr firstError;
    for (QCoro::Task<void> &task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

// --- offline synchronisation ------------------------------------------------------------

void DashboardState::onApiConnectionChanged()
{
    if (disposed_)
        return;
    const bool connected = host_.isConnected();
    const bool newlyConnected = connected && !lastConnected_;
    lastConnected_ = connected;
    notifyListeners();
    if (newlyConnected)
        fireAndForget(syncOfflineChanges(), "offline synchronisation");
}

// The screen shows whether a run is going.
void DashboardState::setSyncingOffline(bool syncing)
{
    isSyncingOffline_ = syncing;
    if (!disposed_)
        notifyListeners();
}

QCoro::Task<void> DashboardState::syncOfflineChanges()
{
    if (isSyncingOffline_ || disposed_)
        co_return;
    setSyncingOffline(true);
    syncStarted_ = true;
    QPointer<DashboardState> self(this);

    std::optional<ApiException> refused;
    // Closes the server refused on tickets left open. Their rows have left the queue: they are
    // shown however the run ends, since the next run forgets them.
    QList<OfflineFirstTicketsRepository::RefusedClose> refusedCloses;
    try {
        int replayed = 0;
        if (OfflineFirstTicketsRepository *tickets = features_.ticketsRepository) {
            std::exception_ptr stopped;
            try {
                replayed = co_await tickets->syncPending();
            } catch (...) {
                stopped = std::current_exception();
            }
            refusedCloses = tickets->refusedCloses();
            if (stopped)
                std::rethrow_exception(stopped);
        }
        // Nothing below may touch a controller the dashboard has disposed meanwhile.
        if (!self || self->disposed_) {
            if (self)
                self->setSyncingOffline(false);
            co_return;
        }
        if (tablesController_)
            co_await tablesController_->load(true);
        if (!self || self->disposed_) {
            if (self)
                self->setSyncingOffline(false);
            co_return;
        }
        co_await prefetchOfflineData();
        if (!self)
            co_return;
        if (!disposed_ && replayed > 0) {
            rebuildKeyedPages();
            emit snackBarRequested(QString::number(replayed) + u" çevrimdışı işlem sunucuyla eşitlendi."_s, true,
                                   defaultSnackBarDurationMs);
        }
    } catch (const ApiException &error) {
        if (!error.allowsLocalData())
            refused = error;
    } catch (...) {
        // Any other failure ends the run without a message of its own.
    }
    if (!self)
        co_return;
    setSyncingOffline(false);
    if (disposed_)
        co_return;
    if (refused)
        emit snackBarRequested(u"Senkronizasyon durdu: "_s + refused->message, false, defaultSnackBarDurationMs);
    // Each close the server refused, after the count or the stop message, in a bar of its own.
    for (const OfflineFirstTicketsRepository::RefusedClose &close : refusedCloses)
        emit snackBarRequested(close.tableName + u" kapatılamadı: "_s + close.message, false,
                               defaultSnackBarDurationMs);
}

} // namespace velnora
