/*
 * Keeps a list sorted by due time: addItem inserts in order, fireDueItems takes items from the
 * front, and run repeats that pass until the thread stops. The list's own lock guards both sides,
 * while wakeLock_ serves only the wait between passes.
 */
#include "qlx/eventloop/BaseScheduler.h"

#include <chrono>
#include <cmath>

#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/eventloop/BaseScheduledItem.h"

namespace {

constexpr std::chrono::milliseconds kPollPeriod {250};

BaseScheduledItem* itemAt(const BaseArray* items, uint32_t index)
{
    return static_cast<BaseScheduledItem*>(items->objectAtIndex(index));
}

}  // namespace

BaseScheduler::BaseScheduler() : BaseThread(true), items_(new BaseArray(0)) {}

// The thread holds its own object, so the body has ended before this runs.
BaseScheduler::~BaseScheduler()
{
    release(items_);
}

const char* BaseScheduler::className() const
{
    return "BaseScheduler";
}

int64_t BaseScheduler::wholeSecondsNow()
{
    return static_cast<int64_t>(std::floor(PlatformClock::current().wallSeconds()));
}

void BaseScheduler::addItem(BaseScheduledItem* item)
{
    if (!item)
        return;
    BaseCollectionLocker locker(items_);
    // Searches from the back: with due times 5, 7, 7, a new 7 goes to index 3 and a 6 to index 1.
    uint32_t index = items_->count();
    while (index > 0 && itemAt(items_, index - 1)->dueTime() > item->dueTime())
        --index;
    items_->insertObjectAtIndex(item, index);
}

void BaseScheduler::fireDueItems()
{
    const int64_t now = wholeSecondsNow();
    for (;;) {
        BaseScheduledItem* item;
        {
            BaseCollectionLocker locker(items_);
            item = static_cast<BaseScheduledItem*>(items_->firstObject());
            if (!item || item->dueTime() >= now)
                return;
            // Keeps the item alive once the list has dropped it, since it fires after the lock is
            // released.
            retain(item);
            items_->removeObjectAtIndex(0);
        }
        item->fire();
        release(item);
    }
}

void BaseScheduler::run()
{
    while (isRunning()) {
        {
            BaseAutoreleasePool pass;
            fireDueItems();
        }
        std::unique_lock<std::mutex> lock(wakeLock_);
        wake_.wait_for(lock, kPollPeriod, [this] { return !isRunning(); });
    }
}

void BaseScheduler::willStop()
{
    // Holding the lock keeps the notify from falling between run's check of isRunning and its
    // sleep.
    std::lock_guard<std::mutex> guard(wakeLock_);
    wake_.notify_all();
}
