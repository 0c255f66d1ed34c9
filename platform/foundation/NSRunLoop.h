#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

// The event loop of one thread: it fires the thread's timers and runs blocks
// that any thread performs on it. Each thread has one, made on first use; the
// main thread's is the main run loop (see NSThread::isMainThread). Only the
// owning thread runs a loop; adding timers, performing blocks and stop() work
// from any thread. Runs nest: a block may run the loop again, stop() ends the
// innermost run, and the loop's other timers keep firing meanwhile.
class NSRunLoop : public NSObject {
public:
    static NSRunLoop* currentRunLoop();
    static NSRunLoop* mainRunLoop();

    // Runs `block` on the main thread. With `waitUntilDone` a caller on the main
    // thread runs it at once, and one on another thread blocks until the main
    // run loop has run it; without, it is queued for the main run loop.
    static void performOnMainThread(std::function<void()> block, bool waitUntilDone);

    void addTimer(Ref<NSTimer> timer);
    // Queued for the loop's next pass, in order.
    void performBlock(std::function<void()> block);
    // Runs `block` on this loop after `delay` seconds.
    void performAfterDelay(std::function<void()> block, double delay);

    // Runs until stop().
    void run();
    // Runs until stop() (true) or until the date has come (false).
    bool runUntilDate(const NSDate* limitDate);
    // One pass without waiting: fires the timers that are due, then runs the
    // blocks queued so far (blocks they queue wait for the next pass). True when
    // anything ran.
    bool runOnce();
    // Ends the innermost run in progress; nothing when the loop is not running.
    void stop();

private:
    explicit NSRunLoop(bool isMain);

    bool runUntil(double deadline);
    void checkOwner() const;
    double nextFireDate() const;  // with mutex_ held

    const bool isMain_;
    const std::thread::id owner_;  // for loops of other threads than the main one
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Ref<NSTimer>> timers_;
    std::deque<std::function<void()>> performs_;
    int runDepth_ = 0;
    bool stopRequested_ = false;
};
