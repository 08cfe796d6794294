#pragma once

#include "features/dashboard/presentation/dashboard_page.h"
#include "features/tables/presentation/tables_controller.h"

#include <QtTest>

namespace velnora::test {

// Whether the dashboard's catalogue and tables loads have ended. A request still on its way when
// a test destroys the services would resume on them.
inline bool dashboardLoadsEnded(DashboardPage &dashboard)
{
    DashboardState &state = dashboard.state();
    const auto ended = [](const CatalogController *controller) {
        return !controller || controller->status() != CatalogLoadStatus::loading;
    };
    return ended(state.categoriesController()) && ended(state.variantsController()) &&
           ended(state.productsController()) && ended(state.optionsController()) &&
           ended(state.bulkPricesController()) &&
           (!state.tablesController() || state.tablesController()->status() != TablesLoadStatus::loading);
}

} // namespace velnora::test
