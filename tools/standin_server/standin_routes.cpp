#include "standin_routes.h"

namespace velnora::standin {

void registerSampleApi(StandinServer &server)
{
    registerHealthRoutes(server);
    registerAuthRoutes(server);
    registerDiagnosticsRoutes(server);
    registerAccountRoutes(server);
}

} // namespace velnora::standin
