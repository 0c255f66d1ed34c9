// Helpers shared by the tests of threads and notifications (header only, not
// part of the library). Every wait is bounded, so a fault fails a test
// instead of hanging it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThread.h"

constexpr std::chrono::seconds kTestWaitBound {10};

// A flag raised once by one thread and awaited by another.
class TestSignal {
public:
    void raise()
    {
        std::lock_guard<std::mutex> guard(lock_);
        raised_ = true;
        changed_.notify_all();
    }
    // True once raised; false when the bound passed first.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, kTestWaitBound, [this] { return raised_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// What a body waits on until it is poked or its thread stops. Stopping does
// not poke: the thread's willStop (or whoever let the object go) calls wake,
// and the body finds isRunning false.
class TestWake {
public:
    // True when poked or stopped; false when the bound passed first.
    bool waitWhileRunning(const BaseThread& thread)
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, kTestWaitBound, [&] { return poked_ || !thread.isRunning(); });
    }
    void poke()
    {
        std::lock_guard<std::mutex> guard(lock_);
        poked_ = true;
        changed_.notify_all();
    }
    void wake()
    {
        std::lock_guard<std::mutex> guard(lock_);
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool poked_ = false;
};

// An object whose request handler signals that it was entered, then blocks
// until the test lets it proceed; inCall tells whether a call is under way.
struct BlockingResponder : BaseObject {
    TestSignal entered;
    TestSignal proceed;
    std::atomic<bool> inCall {false};
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        inCall = true;
        entered.raise();
        proceed.wait();
        inCall = false;
        return nullptr;
    }
};

// Placed between BaseObject and BaseThread among the bases of a test class:
// bases are destroyed in reverse order, so its destructor runs after the
// thread mixin's has ended.
struct DestructionProbe {
    std::function<void()> onDestroyed;
    ~DestructionProbe()
    {
        if (onDestroyed)
            onDestroyed();
    }
};

// A worker whose body, class name and willStop the test chooses. It holds its
// own object while the body runs and stops its thread when destroyed.
class TestWorker : public BaseObject, public DestructionProbe, public BaseThread {
public:
    using Body = std::function<void(TestWorker&)>;

    explicit TestWorker(Body body, const char* name = "TestWorker") : BaseThread(true), body_(std::move(body)), name_(name) {}
    ~TestWorker() override { stop(); }

    const char* className() const override { return name_; }

    std::function<void(TestWorker&)> onWillStop;

protected:
    void run() override { body_(*this); }
    void willStop() override
    {
        if (onWillStop)
            onWillStop(*this);
    }

private:
    Body body_;
    const char* name_;
};
