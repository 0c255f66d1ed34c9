// Waiting for the area caches' shared loader queue in tests (header only, not
// part of the library).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "pelindor/aerodata/AreaCache.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseRef.h"
#include "qlx/operation/BaseOperation.h"

// An operation target that reports when the loader queue reaches it: the
// queue runs one operation at a time, so every operation queued before it
// (loads, refilters) has run.
class LoaderQueueMarker : public BaseObject {
public:
    BaseObject* handleMessage(BaseObject*, BaseObject*) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        reached_ = true;
        condition_.notify_all();
        return nullptr;
    }
    bool waitUntilReached()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        return condition_.wait_for(guard, std::chrono::seconds(20), [&] { return reached_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool reached_ = false;
};

// Waits until what was queued on the loader queue so far has run.
inline void drainLoaderQueue()
{
    BaseRef<LoaderQueueMarker> marker = adoptRef(new LoaderQueueMarker());
    BaseRef<BaseOperation> operation = adoptRef(new BaseOperation());
    operation->setTarget(marker.get(), nullptr);
    AreaCache::enqueueLoad(operation.get());
    ASSERT_TRUE(marker->waitUntilReached()) << "the loader queue did not reach the marker";
}
