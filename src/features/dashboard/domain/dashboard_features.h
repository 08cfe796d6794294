#pragma once

#include "core/update/update_controller.h"
#include "core/update/update_history_service.h"
#include "core/feature_controller.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/orders/presentation/returns_controller.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/integrations/presentation/integrations_controller.h"
#include "features/store/presentation/store_controller.h"
#include "features/products/presentation/bulk_prices_controller.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/options_controller.h"
#include "features/products/presentation/products_controller.h"
#include "features/products/presentation/variants_controller.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/presentation/tables_controller.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velnora {

class NetworkImageLoader;
class OrdersRepository;
class PrinterController;
class PrintService;

// The features that the dashboard hosts but that are built on their own: how it makes their
// controllers (each call makes a new one, owned by the dashboard) and the tickets repository it
// synchronises. Members follow the dashboard's order of creation. A missing factory leaves the
// feature out: its page shows a placeholder and its loads are skipped.
struct DashboardFeatures {
    template <typename T>
    using Factory = std::function<std::unique_ptr<T>()>;

    Factory<ActiveOrdersController> activeOrders;
    Factory<PastOrdersController> pastOrders;
    Factory<ReturnsController> returns;
    Factory<StoreController> stores;
    Factory<IntegrationsController> integrations;
    std::function<std::unique_ptr<OrderAutomationController>(OrderAutomationActions, PrinterController *)>
        orderAutomation;
    Factory<CategoriesController> categories;
    Factory<VariantsController> variants;
    Factory<ProductsController> products;
    Factory<OptionsController> options;
    Factory<BulkPricesController> bulkPrices;
    Factory<TablesController> tables;

    // The self-update, which every dashboard has. None: a controller on the build's update
    // manifest with the real installer, and the history beside it.
    Factory<UpdateController> updateController;
    Factory<UpdateHistoryService> updateHistory;

    // Not owned; outlives the dashboard. None: no replay and no offline prefetch.
    OfflineFirstTicketsRepository *ticketsRepository = nullptr;
    // Not owned. None: the dashboard prints through the computer's own printing service.
    PrintService *printService = nullptr;
    // The limit of each print. None: the printer controller's own.
    std::optional<std::chrono::milliseconds> printLimit;
    // Not owned; images of remote addresses for the pages. None: images show their fallback text.
    NetworkImageLoader *imageLoader = nullptr;
    // Not owned; the table QR orders of the ticket screen. None: the ticket screen is left out.
    OrdersRepository *ordersRepository = nullptr;

    // The REST client's base address; the platform logos are served from its scheme, host and port.
    QUrl apiBaseUri;
};

} // namespace velnora
