#include "platform/foundation/NSThread.h"

#include <unistd.h>

bool NSThread::isMainThread() noexcept
{
    // The initial thread's id is the process id.
    thread_local const bool isMain = gettid() == getpid();
    return isMain;
}
