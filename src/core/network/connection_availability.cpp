/*
 * Hands every caller the same flag object, built on first use.
 */
#include "core/network/connection_availability.h"

namespace velnora {

ConnectionAvailability &ConnectionAvailability::instance()
{
    static ConnectionAvailability availability;
    return availability;
}

} // namespace velnora
