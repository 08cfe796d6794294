/*
 * Methods that open a page pass through navigateTo(), which moves the navigator, queues a refresh
 * tied to the current page key and then notifies listeners. The refresh turns the location into a
 * plan of operations and runs them on the controllers that start() built. Connection changes
 * arrive through the host; a return to online starts a synchronisation that replays queued
 * changes, reloads the tables and then prefetches offline data. Coroutines can outlive a disposal,
 * so the longer ones test a guarded pointer and disposed_ after waiting. start() must come before
 * dispose(), as a disposed dashboard cannot be started.
 */
#pragma once

#include "core/change_notifier.h"
#include "features/dashboard/domain/dashboard_features.h"
#include "features/dashboard/domain/dashboard_host.h"
#include "features/dashboard/domain/dashboard_location.h"
#include "features/dashboard/domain/dashboard_routes.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velnora {

// The life of a signed-in dashboard without its widgets: it makes, starts and disposes the
// feature controllers, keeps the location and its history, refreshes the current page and
// triggers the offline synchronisation. Listeners rebuild the screen on changed().
class DashboardState : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString offlineRefusalText = QStringLiteral(
        "Bu sayfa canlı sunucu bağlantısı gerektirir. Masa işlemlerine çevrimdışı devam edebilirsiniz.");
    static constexpr int offlineRefusalDurationMs = 4000;
    static constexpr int defaultSnackBarDurationMs = 4000;

    // Only stores its arguments; no controller exists until start(). The host is held by reference
    // and must outlive this object, because the destructor still calls it through dispose().
    DashboardState(DashboardHost &host, DashboardFeatures features, QObject *parent = nullptr);
    ~DashboardState() override;

    // Creates and starts everything; nothing is awaited.
    void start();
    // Releases everything; late completions then do nothing.
    void dispose();
    // Turns true before teardown begins, so callbacks arriving during dispose() already see it.
    bool isDisposed() const { return disposed_; }

    // Location.
    const DashboardLocation &location() const { return navigator_.current(); }
    const QList<DashboardLocation> &history() const { return navigator_.history(); }
    DashboardRoute route() const { return routeFor(location()); }
    QString title() const { return dashboardTitle(location()); }
    QString description() const { return dashboardDescription(location()); }
    QString pageKey() const { return dashboardPageKey(location(), pageRefreshCounter_); }
    int pageRefreshCounter() const { return pageRefreshCounter_; }
    int mobileNavigationIndex() const { return velnora::mobileNavigationIndex(location()); }
    bool isConnected() const { return host_.isConnected(); }
    bool isSyncingOffline() const { return isSyncingOffline_; }

    // Navigation.
    void navigateTo(const QString &item, const std::optional<QString> &child, bool refresh = true,
                    bool remember = true, const std::optional<TablePreview> &table = std::nullopt);
    // Does nothing when the navigator has no step back to take: no refresh and no notification.
    void navigateBack();
    // Keeps the current section and page and only adds the table, so going back returns to the
    // page it was opened from. No refresh is queued.
    void openTable(const TablePreview &table);
    void openAccountPage(const QString &title);
    // The connection is tested before the target. A refused or unaccepted target leaves both the
    // location and the drawer as they were.
    void handleNavigation(const QString &item, const std::optional<QString> &child = std::nullopt);
    // Index 2 only opens the drawer and leaves the location alone; an index outside 0 to 2 is
    // ignored.
    void handleMobileNavigation(int index);
    // Unlike handleNavigation(), it returns silently while offline, without a snack bar message.
    void openActiveOrdersFromNotification();

    // Refresh and synchronisation.
    void schedulePageRefresh();
    // One failing operation does not cut the others short: each task is awaited, then the first
    // error is rethrown.
    QCoro::Task<void> refreshCurrentPage();
    // Only a change from offline to online starts a synchronisation. Reports of true, true, false,
    // true after an offline start trigger it at the first and the last.
    void onApiConnectionChanged();
    QCoro::Task<void> syncOfflineChanges();

    // Controllers (none for a feature the dashboard was given no factory for).
    PrinterController *printerController() { return host_.printerController(); }
    // Becomes null after dispose() when a print was in flight, since ownership then moves to the
    // task that waits for that print.
    OrderAutomationController *orderAutomationController() const { return orderAutomationController_.get(); }
    ActiveOrdersController *activeOrdersController() const { return activeOrdersController_.get(); }
    PastOrdersController *pastOrdersController() const { return pastOrdersController_.get(); }
    ReturnsController *returnsController() const { return returnsController_.get(); }
    StoreController *storeController() const { return storeController_.get(); }
    IntegrationsController *integrationsController() const { return integrationsController_.get(); }
    CategoriesController *categoriesController() const { return categoriesController_.get(); }
    VariantsController *variantsController() const { return variantsController_.get(); }
    ProductsController *productsController() const { return productsController_.get(); }
    OptionsController *optionsController() const { return optionsController_.get(); }
    BulkPricesController *bulkPricesController() const { return bulkPricesController_.get(); }
    TablesController *tablesController() const { return tablesController_.get(); }
    UpdateController *updateController() const { return updateController_.get(); }
    UpdateHistoryService *updateHistoryService() const { return updateHistoryService_.get(); }
    OfflineFirstTicketsRepository *ticketsRepository() const { return features_.ticketsRepository; }
    NetworkImageLoader *imageLoader() const { return features_.imageLoader; }
    OrdersRepository *ordersRepository() const { return features_.ordersRepository; }
    const QUrl &apiBaseUri() const { return features_.apiBaseUri; }

signals:
    // A message for the snack bar; `hideCurrent` hides the one shown first.
    void snackBarRequested(const QString &text, bool hideCurrent, int durationMs);
    void openDrawerRequested();
    void closeDrawerRequested();

private:
    QCoro::Task<void> initializeOrderServices();
    QCoro::Task<void> initializeConnectivityDiagnostics();
    // The tables load is awaited first because the prefetch takes its ticket ids from the loaded
    // tables.
    QCoro::Task<void> loadTablesAndWarmOfflineData();
    QCoro::Task<void> prefetchOfflineData();
    QCoro::Task<void> reloadTablesThenRebuild();
    // Loads are forced except for orders, returns, stores and integrations. An operation whose
    // controller is absent ends without doing anything.
    QCoro::Task<void> runRefreshOperation(RefreshOperation operation);
    void onActiveOrdersChanged(const QList<OrderPreview> &orders);
    void rebuildKeyedPages();
    // Clears the flag even after disposal; only the notification is skipped then.
    void setSyncingOffline(bool syncing);

    // Not owned.
    DashboardHost &host_;
    DashboardFeatures features_;
    bool started_ = false;
    bool disposed_ = false;

    std::unique_ptr<OrderAutomationController> orderAutomationController_;
    std::unique_ptr<ActiveOrdersController> activeOrdersController_;
    std::unique_ptr<PastOrdersController> pastOrdersController_;
    std::unique_ptr<ReturnsController> returnsController_;
    std::unique_ptr<StoreController> storeController_;
    std::unique_ptr<IntegrationsController> integrationsController_;
    std::unique_ptr<CategoriesController> categoriesController_;
    std::unique_ptr<VariantsController> variantsController_;
    std::unique_ptr<ProductsController> productsController_;
    std::unique_ptr<OptionsController> optionsController_;
    std::unique_ptr<BulkPricesController> bulkPricesController_;
    std::unique_ptr<TablesController> tablesController_;
    std::unique_ptr<UpdateController> updateController_;
    std::unique_ptr<UpdateHistoryService> updateHistoryService_;

    DashboardNavigator navigator_;
    int pageRefreshCounter_ = 0;
    // Set from the host in start() before listening begins, so a dashboard that starts online does
    // not take its first report as a reconnection.
    bool lastConnected_ = false;
    // Also the guard against overlapping runs: a second syncOfflineChanges() returns at once while
    // this is true, so every way out of a run must clear it.
    bool isSyncingOffline_ = false;
    // A synchronisation has been started; it fetches the offline data after its replay, so
    // the start-up tables chain leaves the prefetch to it.
    bool syncStarted_ = false;
};

} // namespace velnora
