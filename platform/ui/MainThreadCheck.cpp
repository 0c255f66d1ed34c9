#include "platform/ui/MainThreadCheck.h"

#ifndef NDEBUG

#include <cstdlib>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSThread.h"

void assertMainThread(const char* function, const char* file, unsigned line) noexcept
{
    if (NSThread::isMainThread())
        return;
    Diagnostics::reportFormat(Diagnostics::Level::error, "platform.ui", "%s: called off the main thread (%s:%u)",
                              function, file, line);
    std::abort();
}

#endif
