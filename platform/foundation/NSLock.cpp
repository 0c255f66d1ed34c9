#include "platform/foundation/NSLock.h"

void NSLock::lock()
{
    mutex_.lock();
}

void NSLock::unlock()
{
    mutex_.unlock();
}

bool NSLock::tryLock()
{
    return mutex_.try_lock();
}
