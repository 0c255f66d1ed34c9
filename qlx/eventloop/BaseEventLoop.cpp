/*
 * Carries messages from posting threads to the main thread and bridges the two notification
 * centres. A post either dispatches at once or becomes a dictionary record in messageQueue_,
 * sorted by due time; runOnce moves the due records out under the queue's lock and dispatches them
 * after releasing it. A waiting poster watches for its record to leave the queue, with takenLock_
 * and taken_ as the wake-up signal. Where both locks are held, takenLock_ is taken first.
 */
#include "qlx/eventloop/BaseEventLoop.h"

#include <chrono>

#include "platform/foundation/NSNotificationCenter.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoopCocoa.h"
#include "qlx/eventloop/BaseObject_Handler.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/thread/BaseThread.h"

namespace {

// The keys of a message record.
BaseString kMessageKey("_MESSAGE"_lit);
BaseString kDataKey("_DATA"_lit);
BaseString kSenderKey("_SENDER"_lit);
BaseString kTimeKey("_TIME"_lit);
BaseString kIdKey("_ID"_lit);

// How often a waiting poster tests whether it should give up.
constexpr std::chrono::milliseconds kPosterPollPeriod {250};

// The platform side comes up at program load, on the main thread, wherever
// the event loop is part of the program.
const BaseEventLoopCocoa::Installation platformSide;

// The caller holds the queue's lock, as index is only meaningful while the queue cannot change.
double timeOf(const BaseArray* queue, uint32_t index)
{
    const auto* record = static_cast<const BaseDictionary*>(queue->objectAtIndex(index));
    return record->doubleForKey(&kTimeKey, 0);
}

// A poster that keeps waiting while its stopper or canceller blocks the main
// thread on it would never be let go.
bool waitingCanEndWell()
{
    // On a thread that is not a BaseThread, or outside an operation, there is nothing to test and
    // the wait may go on.
    BaseThread* thread = BaseThread::currentThread();
    if (thread && !thread->isRunning())
        return false;
    BaseOperation* operation = BaseOperation::currentOperation();
    return !(operation && operation->isCancelRequested());
}

}  // namespace

BaseEventLoop* BaseEventLoop::mainLoop()
{
    static std::atomic<BaseEventLoop*> shared {nullptr};
    return createSingleton(shared, [] { return new BaseEventLoop(); });
}

BaseEventLoop::BaseEventLoop() : messageQueue_(new BaseArray(0))
{
    NotificationCenter::defaultCenter()->setEventLoop(this, &BaseEventLoop::handOff);
}

BaseEventLoop::~BaseEventLoop()
{
    // The centre is detached first, so that it no longer hands posts to a loop being destroyed.
    NotificationCenter::defaultCenter()->setEventLoop(nullptr, nullptr);
    release(messageQueue_);
}

// Uses the platform route alone: the base centre already has this post, and sending it there again
// would deliver it twice.
void BaseEventLoop::handOff(BaseObject* eventLoop, BaseString* name, BaseObject* object, BaseObject* info)
{
    // A post on the centre carries the data as its object and the sender as
    // its info: the same order as here.
    static_cast<BaseEventLoop*>(eventLoop)->dispatchNotification(name, object, info, kRoutePlatform);
}

void BaseEventLoop::postMessage(BaseString* name, BaseDictionary* data, BaseObject* sender, int wait)
{
    enqueueMessage(name, data, sender, wait, 0);
}

void BaseEventLoop::postMessageAfterDelay(BaseString* name, BaseDictionary* data, BaseObject* sender, double delay)
{
    enqueueMessage(name, data, sender, 0, delay);
}

void BaseEventLoop::enqueueMessage(BaseString* name, BaseDictionary* data, BaseObject* sender, int wait,
                                   double delay)
{
    // Handled without queueing even when wait is 1: blocking the main thread here would hold up
    // the very tick that has to take the record.
    if (delay <= 0 && isMainThread()) {
        dispatchNotification(name, data, sender, kRouteBoth);
        return;
    }
    auto* record = new BaseDictionary();
    record->setObjectForKey(name, &kMessageKey);
    record->setObjectForKey(data, &kDataKey);
    record->setObjectForKey(sender, &kSenderKey);
    // Posted at second 12.9 with a delay of 0.5, the record is due at 12.5. runOnce also compares
    // whole seconds, so it is taken once the clock reaches 13.
    auto* time = new BaseNumber(static_cast<double>(wholeSecondsNow()) + delay);
    record->setObjectForKey(time, &kTimeKey);
    release(time);
    auto* identifier = new BaseString();
    identifier->appendFormat("%lld", messageCounter_.fetch_add(1));
    record->setObjectForKey(identifier, &kIdKey);
    release(identifier);
    {
        BaseCollectionLocker locker(messageQueue_);
        insertByTime(record);
    }
    // The wait happens outside the queue's lock, which runOnce needs to take the record. The
    // reference still held here keeps the record's address from being reused while waitUntilTaken
    // searches by identity.
    if (wait == 1)
        waitUntilTaken(record);
    release(record);
}

void BaseEventLoop::insertByTime(BaseDictionary* record)
{
    const double time = record->doubleForKey(&kTimeKey, 0);
    uint32_t index = messageQueue_->count();
    // Searching from the back with a strict comparison keeps equal times in posting order: adding
    // 101 to 100, 101, 103 steps over 103 only and inserts at index 2.
    while (index > 0 && timeOf(messageQueue_, index - 1) > time)
        --index;
    messageQueue_->insertObjectAtIndex(record, index);
}

void BaseEventLoop::waitUntilTaken(const BaseDictionary* record)
{
    // Held from the queue check until wait_for releases it, so a tick cannot notify in the gap
    // between the two and leave the poster asleep until the next poll.
    std::unique_lock<std::mutex> lock(takenLock_);
    for (;;) {
        {
            BaseCollectionLocker locker(messageQueue_);
            if (messageQueue_->indexOfObjectIdenticalTo(record) < 0)
                return;
        }
        // Giving up leaves the record in the queue, so a later tick still delivers it.
        if (!waitingCanEndWell())
            return;
        // Early or spurious wake-ups do no harm, since the loop checks the queue again each time.
        taken_.wait_for(lock, kPosterPollPeriod);
    }
}

void BaseEventLoop::runOnce()
{
    BaseAutoreleasePool tickPool;
    // Done with tickPool already in place, so the loop's pool is emptied before this tick's own
    // temporaries are made.
    pool_.removeAllObjects();
    fireDueItems();

    auto* due = new BaseArray();
    {
        BaseCollectionLocker locker(messageQueue_);
        const double now = static_cast<double>(wholeSecondsNow());
        uint32_t count = 0;
        // The queue is sorted, so the scan stops at the first record not yet due. With times 100,
        // 100, 101 at second 100, two records move to due and are then removed from the front.
        while (count < messageQueue_->count() && timeOf(messageQueue_, count) <= now)
            due->addObject(messageQueue_->objectAtIndex(count++));
        for (; count > 0; --count)
            messageQueue_->removeObjectAtIndex(0);
    }
    // Notifies after the queue's lock is released, because waiting posters nest the locks the
    // other way round and could deadlock with this thread. Posters may therefore resume before
    // their message is dispatched.
    if (due->count() > 0) {
        std::lock_guard<std::mutex> guard(takenLock_);
        taken_.notify_all();
    }
    for (BaseObject* item : BaseArray::ConstIterator(due)) {
        auto* record = static_cast<BaseDictionary*>(item);
        dispatchNotification(static_cast<BaseString*>(record->objectForKey(&kMessageKey)),
                             record->objectForKey(&kDataKey), record->objectForKey(&kSenderKey), kRouteBoth);
    }
    release(due);
}

void BaseEventLoop::dispatchNotification(BaseString* name, BaseObject* data, BaseObject* sender, int route)
{
    if (route != kRoutePlatform) {
        // Observers get (name, data, sender); this loop as origin, so that the
        // centre does not hand it back.
        NotificationCenter::defaultCenter()->postNotification(name, data, sender, this);
        if (route == kRouteBase)
            return;
    }
    // Made even for a null sender, because the handler's type is how BaseEventLoopCocoa recognises
    // the bridge's own notifications and does not send them back.
    Ref<BaseObject_Handler> handler = makeRef<BaseObject_Handler>();
    handler->setBaseObject(sender);
    Ref<NSDictionary> userInfo;
    if (hasClassName(data, "BaseDictionary"))
        userInfo = nsDictionaryFromBaseDictionary(static_cast<const BaseDictionary*>(data));
    NSNotificationCenter::defaultCenter()->postNotificationName(nsStringFromBaseString(name, false), handler,
                                                                std::move(userInfo));
}
