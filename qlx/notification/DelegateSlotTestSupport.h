// Helpers for the tests of classes that call a delegate from a worker thread
// (header only, not part of the library).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "qlx/thread/ThreadTestSupport.h"

// The first call of a delegate that runs `block` waits there until the test
// lets it go, so the test can change the delegate while that call is under
// way on the worker thread.
class BlockedDelegateCall {
public:
    // Inside the delegate's call; only the first call blocks.
    void block()
    {
        if (blocked_.exchange(true))
            return;
        inCall_ = true;
        entered_.raise();
        proceeded_ = proceed_.wait();
        inCall_ = false;
    }

    // True once the call blocks; false when the bound passed first.
    bool awaitBlocked() { return entered_.wait(); }

    // Once the call is blocked, runs `clear` on this thread; the call is let
    // go from another thread once `cleared` says the change has begun. True
    // when the call had ended by the time `clear` returned.
    bool clearWhileBlocked(const std::function<void()>& clear, const std::function<bool()>& cleared)
    {
        if (!awaitBlocked())
            return false;
        std::thread releaser([&] {
            awaitCondition(cleared);
            proceed_.raise();
        });
        clear();
        const bool ended = !inCall_;
        releaser.join();
        return ended && proceeded_;
    }

private:
    std::atomic<bool> blocked_ {false};
    std::atomic<bool> inCall_ {false};
    std::atomic<bool> proceeded_ {false};
    TestSignal entered_;
    TestSignal proceed_;
};
