/*
 * Registers the sample API's resources on one server, group by group; routes are tried in the
 * order added, so the earlier of two matching patterns wins.
 */
#include "standin_routes.h"
#include "standin_catalog.h"
#include "standin_update.h"

namespace velnora::standin {

void registerSampleApi(StandinServer &server)
{
    registerHealthRoutes(server);
    registerUpdateRoutes(server);
    registerAuthRoutes(server);
    registerAccountRoutes(server);
    registerDiagnosticsRoutes(server);
    registerOrderRoutes(server);
    registerCatalogRoutes(server);

    registerStoreRoutes(server);
    registerIntegrationRoutes(server);
    registerPlatformImageRoutes(server);
}

} // namespace velnora::standin
