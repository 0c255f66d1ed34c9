#include "platform/dispatch/DispatchGlobalQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/Ref.h"

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool queued = false;
    int held = 0;  // objects still owned by queued blocks

    bool wait(const std::function<bool()>& condition)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), condition);
    }
    void update(const std::function<void()>& change)
    {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }
};

// Owned by a queued block; tells the gate when the block lets it go.
class Held : public NSObject {
public:
    explicit Held(Gate& gate) : gate_(gate)
    {
        gate_.update([&] { ++gate_.held; });
    }
    ~Held() override
    {
        gate_.update([&] { --gate_.held; });
    }

private:
    Gate& gate_;
};

TEST(DispatchGlobalQueueTest, ShutdownLetsTheRunningBlockFinishAndDropsTheQueuedOnes)
{
    auto queue = makeRef<DispatchGlobalQueue>(1);
    Gate gate;
    std::atomic<int> ran = 0;

    // The only worker stays in this block until the queued blocks are let go.
    queue->async([&] {
        gate.update([&] { gate.started = true; });
        gate.wait([&] { return gate.queued && gate.held == 0; });
        ++ran;
    });
    ASSERT_TRUE(gate.wait([&] { return gate.started; }));
    for (int i = 0; i < 3; ++i)
        queue->async([&, held = makeRef<Held>(gate)] { ++ran; });
    gate.update([&] { gate.queued = true; });

    queue->shutdown();

    EXPECT_EQ(ran, 1);
    EXPECT_EQ(gate.held, 0);
    queue->async([&, held = makeRef<Held>(gate)] { ++ran; });
    EXPECT_EQ(gate.held, 0);
    EXPECT_EQ(ran, 1);
}

}  // namespace
