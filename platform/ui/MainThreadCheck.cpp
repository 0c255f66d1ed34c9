#include "platform/ui/MainThreadCheck.h"

#ifndef NDEBUG

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/NSThread.h"

void assertMainThread(std::source_location where) noexcept
{
    if (NSThread::isMainThread())
        return;
    std::fprintf(stderr, "%s: called off the main thread (%s:%u)\n", where.function_name(), where.file_name(),
                 static_cast<unsigned>(where.line()));
    std::abort();
}

#endif
