// BaseScheduler, a list of timed items kept in due order. Whoever drives it
// calls fireDueItems; started as a thread of its own, it does so every
// 250 ms. Due times are whole seconds of the installed PlatformClock's wall
// clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseScheduledItem;

class BaseScheduler : public BaseObject, public BaseThread {
public:
    BaseScheduler();
    ~BaseScheduler() override;

    const char* className() const override;

    // Adds the item after every item due no later than it, so items of equal
    // due time fire in the order they were added.
    void addItem(BaseScheduledItem* item);
    // Fires, in due order, the items due strictly before the clock's current
    // whole second. Each is taken out of the list before it fires, so an item
    // may add others.
    void fireDueItems();

    // The wall clock's current time in whole seconds since 1970.
    static int64_t wholeSecondsNow();

protected:
    // While running: fire the due items, then wait 250 ms.
    void run() override;
    void willStop() override;

private:
    // Timed items in due order, with their lock.
    BaseArray* items_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
};
