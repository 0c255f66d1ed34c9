#include "qlx/notification/DelegateSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

// A delegate that counts its calls; when `blocks`, a call signals that it
// was entered and waits until the test lets it proceed.
struct Listener {
    std::atomic<int> calls {0};
    std::atomic<bool> inCall {false};
    std::atomic<bool> proceeded {true};
    bool blocks = false;
    TestSignal entered;
    TestSignal proceed;

    void call()
    {
        inCall = true;
        ++calls;
        if (blocks) {
            entered.raise();
            proceeded = proceed.wait();
        }
        inCall = false;
    }
};

TEST(DelegateSlot, CallsReachOnlyTheDelegateItHolds)
{
    Listener first;
    Listener second;
    DelegateSlot<Listener> slot;
    auto callThrough = [&] { return slot.with([](Listener* listener) { listener->call(); }); };

    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_FALSE(callThrough());

    // Each change hands back the delegate it replaced.
    EXPECT_EQ(slot.set(&first), nullptr);
    EXPECT_EQ(slot.get(), &first);
    EXPECT_TRUE(callThrough());
    EXPECT_EQ(slot.set(&second), &first);
    EXPECT_TRUE(callThrough());
    slot.clear();
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_FALSE(callThrough());

    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 1);
}

TEST(DelegateSlot, ACallMayChangeOrClearItsOwnSlot)
{
    Listener first;
    Listener second;
    DelegateSlot<Listener> slot(&first);
    // Replaced from inside the call: the next call reaches the new delegate.
    EXPECT_TRUE(slot.with([&](Listener* listener) {
        listener->call();
        slot.set(&second);
    }));
    // Cleared from inside the call: no call reaches anyone afterwards.
    EXPECT_TRUE(slot.with([&](Listener* listener) {
        listener->call();
        slot.clear();
    }));
    EXPECT_FALSE(slot.with([](Listener* listener) { listener->call(); }));
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 1);
}

TEST(DelegateSlot, ChangingWaitsForACallInProgressOnAnotherThread)
{
    for (bool replace : {false, true}) {
        Listener blocked;
        blocked.blocks = true;
        Listener next;
        DelegateSlot<Listener> slot(&blocked);
        std::thread caller([&] { slot.with([](Listener* listener) { listener->call(); }); });
        ASSERT_TRUE(blocked.entered.wait()) << replace;

        bool inCallWhenReturned = true;
        std::thread changer([&] {
            slot.set(replace ? &next : nullptr);
            inCallWhenReturned = blocked.inCall;
        });
        // The change has begun once the slot reads differently; reading takes
        // no lock, so this does not wait for the call either.
        EXPECT_TRUE(awaitCondition([&] { return slot.get() != &blocked; })) << replace;
        blocked.proceed.raise();
        changer.join();
        caller.join();
        EXPECT_FALSE(inCallWhenReturned) << replace;
        EXPECT_TRUE(blocked.proceeded.load()) << replace;

        slot.with([](Listener* listener) { listener->call(); });
        EXPECT_EQ(blocked.calls.load(), 1) << replace;
        EXPECT_EQ(next.calls.load(), replace ? 1 : 0) << replace;
    }
}

TEST(DelegateSlot, FillingAnEmptySlotDoesNotWaitForACallElsewhere)
{
    // The call empties its own slot, then keeps its thread busy.
    Listener blocked;
    blocked.blocks = true;
    DelegateSlot<Listener> slot(&blocked);
    std::thread caller([&] {
        slot.with([&](Listener* listener) {
            slot.clear();
            listener->call();
        });
    });
    ASSERT_TRUE(blocked.entered.wait());
    Listener next;
    slot.set(&next);
    EXPECT_TRUE(blocked.inCall.load());
    blocked.proceed.raise();
    caller.join();
    EXPECT_TRUE(blocked.proceeded.load());
    EXPECT_TRUE(slot.with([](Listener* listener) { listener->call(); }));
    EXPECT_EQ(next.calls.load(), 1);
}

}  // namespace
