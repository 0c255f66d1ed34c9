#include "app/aerodata/DetailsLoader.h"

#include <utility>

#include "app/aerodata/WaypointDatabases.h"
#include "platform/foundation/NSRunLoop.h"
#include "qlx/core/BaseAutoreleasePool.h"

void DetailsLoader::stop()
{
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

void DetailsLoader::start(std::vector<Item> work, Ref<NSObject> list, Publish publish)
{
    stop();
    cancel_ = false;
    done_ = false;
    const unsigned generation = ++generation_;
    thread_ = std::thread([this, work = std::move(work), list = std::move(list), publish = std::move(publish),
                           generation]() mutable {
        {
            BaseAutoreleasePool pool;
            for (Item& item : work) {
                if (cancel_)
                    break;
                databases_._loadWaypointDetails(item.copy.get());
            }
        }
        const bool completed = !cancel_;
        done_ = true;
        // The list is let go on the main thread, never here: its end waits for this thread.
        NSRunLoop::performOnMainThread(
            [this, list = std::move(list), work = std::move(work), publish = std::move(publish), generation,
             completed]() {
                if (completed && generation == generation_)
                    publish(work);
            },
            false);
    });
}
