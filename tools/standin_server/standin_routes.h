#pragma once

#include "standin_server.h"

namespace velnora::standin {

// One registration function per resource of the stand-in API.
void registerHealthRoutes(StandinServer &server);
void registerDiagnosticsRoutes(StandinServer &server);

} // namespace velnora::standin
