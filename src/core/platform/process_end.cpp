#include "core/platform/process_end.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velnora {

void endProcess(int status)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check would otherwise run from the exit handlers skipped below.
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}

} // namespace velnora
