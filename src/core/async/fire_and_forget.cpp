/*
 * Logs the failure of a detached task as a warning, with the message if it is a std::exception.
 */
#include "core/async/fire_and_forget.h"

#include <QDebug>

namespace velnora {

void reportDetachedFailure(const char *what, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("%s failed: %s", what, e.what());
    } catch (...) {
        qWarning("%s failed", what);
    }
}

} // namespace velnora
