#include "platform/ui/MainThreadCheck.h"

#ifndef NDEBUG

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/NSThread.h"

void assertMainThread(const char* function, const char* file, unsigned line) noexcept
{
    if (NSThread::isMainThread())
        return;
    std::fprintf(stderr, "%s: called off the main thread (%s:%u)\n", function, file, line);
    std::abort();
}

#endif
