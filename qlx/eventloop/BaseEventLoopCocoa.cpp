/*
 * Connects the platform's run loop and notification centre to BaseEventLoop. An Installation
 * object schedules the repeating timer whose action runs one tick, and registers an observer that
 * converts platform notifications and passes them to the base centre.
 */
#include "qlx/eventloop/BaseEventLoopCocoa.h"

#include <typeinfo>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/eventloop/BaseObject_Handler.h"
#include "qlx/eventloop/ObjC_Object_handler.h"

namespace {

// A compile-time constant, so it is ready when Installation is constructed during program load.
constexpr double kTickInterval = 0.1;

}  // namespace

void BaseEventLoopCocoa::runLoop(NSTimer*)
{
    BaseEventLoop::mainLoop()->runOnce();
}

void BaseEventLoopCocoa::dispatchNotification(NSNotification* notification)
{
    // Fetched before the local pool is pushed: if this call creates the loop, the loop's lasting
    // pool must lie beneath the local one on the stack.
    BaseEventLoop* loop = BaseEventLoop::mainLoop();
    NSObject* object = notification->object();
    // The null test must come first, as typeid on a dereferenced null pointer throws. The match is
    // exact, so an object of a derived class would be forwarded.
    if (object && typeid(*object) == typeid(BaseObject_Handler))
        return;
    BaseAutoreleasePool pool;
    BaseString* name = BaseStringBridge::fromNSString(notification->name());
    BaseDictionary* data = baseDictionaryFromNSDictionary(notification->userInfo());
    BaseObject* sender = object ? new (0) ObjC_Object_handler(object) : nullptr;
    loop->dispatchNotification(name, data, sender, BaseEventLoop::kRouteBase);
}

BaseEventLoopCocoa::Installation::Installation()
    : timer_(NSTimer::timerWithTimeInterval(kTickInterval, true, &BaseEventLoopCocoa::runLoop))
{
    NSRunLoop::mainRunLoop()->addTimer(timer_);
    // The two null filters select every name and every object; this serves as the key for removal.
    NSNotificationCenter::defaultCenter()->addObserver(this, &BaseEventLoopCocoa::dispatchNotification, nullptr,
                                                       nullptr);
}

BaseEventLoopCocoa::Installation::~Installation()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    timer_->invalidate();
}
