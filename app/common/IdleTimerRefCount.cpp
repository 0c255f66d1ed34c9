#include "app/common/IdleTimerRefCount.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIApplication.h"

namespace {

std::int32_t keepAwakeCount = 0;
bool sleepAllowed = false;

}  // namespace

void IdleTimerRefCount::setAllowSleep(bool allow)
{
    sleepAllowed = allow;
    if (!allow)
        UIApplication::sharedApplication()->setIdleTimerDisabled(true);
}

void IdleTimerRefCount::addCoffeine()
{
    ++keepAwakeCount;
    UIApplication* application = UIApplication::sharedApplication();
    if (keepAwakeCount >= 1 && !application->isIdleTimerDisabled()) {
        NSLog("Device drunk too much coffee to sleep !");
        application->setIdleTimerDisabled(true);
    }
}

void IdleTimerRefCount::addPills()
{
    --keepAwakeCount;
    UIApplication* application = UIApplication::sharedApplication();
    if (keepAwakeCount <= 0 && application->isIdleTimerDisabled() && sleepAllowed) {
        NSLog("Device ate enough pills to sleep !");
        application->setIdleTimerDisabled(false);
    }
}

std::int32_t IdleTimerRefCount::count() noexcept
{
    return keepAwakeCount;
}

bool IdleTimerRefCount::allowsSleep() noexcept
{
    return sleepAllowed;
}

void IdleTimerRefCount::reset() noexcept
{
    keepAwakeCount = 0;
    sleepAllowed = false;
}
