// BaseEventLoop, the base library's main-thread event loop. It has no thread
// of its own: a repeating 0.1 s platform timer on the main run loop calls
// runOnce (see BaseEventLoopCocoa).
//
// Any thread posts messages (a notification name, optional data and sender);
// the loop delivers them on the main thread, in due order, to both
// notification centres: the base library's NotificationCenter, whose
// observers receive (name, data, sender), and the platform's
// NSNotificationCenter, whose observers receive the data as user info and a
// BaseObject_Handler holding the sender as object (README.md gives the whole
// convention). A message posted on the main thread without delay is
// delivered at once, inside the post call. Any other waits in the queue with
// a due time of the wall clock's whole seconds at posting plus the delay (so
// delays take effect with one-second granularity); messages of equal due
// time are delivered in the order they were posted.
//
// The loop is also the bridge between the centres: a notification posted
// directly on the base centre reaches the platform centre (route 1), and a
// platform notification the bridge did not send reaches the base centre
// (route 2), each synchronously on the posting thread and never back again.
//
// Create it first of all, on the main thread (mainLoop): its constructor
// pushes its own autorelease pool on the creating thread's pool stack, and
// every tick empties that pool, so objects autoreleased on the main thread
// outside any inner pool live until the next tick.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/eventloop/BaseScheduler.h"

class BaseArray;
class BaseDictionary;
class BaseString;

class BaseEventLoop : public BaseScheduler {
public:
    // Routes of dispatchNotification.
    static constexpr int kRoutePlatform = 1;
    static constexpr int kRouteBase = 2;
    static constexpr int kRouteBoth = 3;

    // The singleton, created on first use; it hands every notification posted
    // on NotificationCenter on to the platform centre.
    static BaseEventLoop* mainLoop();

    ~BaseEventLoop() override;

    // Posts for delivery as soon as possible. With `wait` 1, a caller on
    // another thread than the main one returns only once a tick has taken
    // the message, or once waiting can no longer end well: the caller's
    // BaseThread is asked to stop (its stopper may be joining it on the main
    // thread), or the operation it runs for is cancelled. It tests these
    // every 250 ms.
    void postMessage(BaseString* name, BaseDictionary* data, BaseObject* sender, int wait);
    // Posts for delivery after the delay in seconds; never waits.
    void postMessageAfterDelay(BaseString* name, BaseDictionary* data, BaseObject* sender, double delay);

    // One tick, on the main thread: empties the loop's pool, fires the due
    // scheduled items, then delivers the due messages in queue order.
    void runOnce();

    // Delivers one message: route 1 to the platform centre only, 2 to the
    // base centre only, 3 to both (base first). On the base centre the data
    // is the object and the sender the info. On the platform centre the
    // object is a BaseObject_Handler holding the sender and the user info is
    // the data converted (data that is not a dictionary gives none).
    virtual void dispatchNotification(BaseString* name, BaseObject* data, BaseObject* sender, int route);

private:
    BaseEventLoop();

    void enqueueMessage(BaseString* name, BaseDictionary* data, BaseObject* sender, int wait, double delay);
    // With the queue's lock held: after every record due no later than it.
    void insertByTime(BaseDictionary* record);
    void waitUntilTaken(const BaseDictionary* record);
    static void handOff(BaseObject* eventLoop, BaseString* name, BaseObject* object, BaseObject* info);

    // Pushed by the constructor on the creating thread's stack; first member.
    BaseAutoreleasePool pool_;
    std::atomic<long long> messageCounter_ {0};
    // Message records in due order, with their lock.
    BaseArray* messageQueue_;
    // Announces that a tick took records out of the queue.
    std::mutex takenLock_;
    std::condition_variable taken_;
};
