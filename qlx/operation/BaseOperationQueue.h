// BaseOperationQueue runs operations one at a time, in list order, on one
// worker thread of its own, started by the first addOperation. It may bound
// how many operations wait.
//
// The worker holds its own queue: once every owner has released the queue,
// the worker ends at its next pass (within 50 ms when idle) and the queue is
// destroyed on it. Operations still pending then are cancelled and dropped
// without running (each marked finished).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseOperation;

class BaseOperationQueue : public BaseObject, public BaseThread {
public:
    // `maxPending` 0: unbounded.
    explicit BaseOperationQueue(uint32_t maxPending);
    ~BaseOperationQueue() override;

    const char* className() const override;

    // Ignores an operation already cancelled (or asked to be). On a bounded
    // queue, waits while `maxPending` operations are pending. Then appends
    // the operation, or puts it first with `front` 1, so that it runs next;
    // starts the worker when it has not started yet.
    void addOperation(BaseOperation* operation, int front);
    // Cancels every pending operation; the worker takes and skips them.
    void cancelAllOperations();
    // Returns once no operation is pending (the last one taken may still
    // run), then sets the idle flag.
    void waitUntilEmpty();
    // The idle flag: set at creation, by the worker when it finds nothing
    // pending and by waitUntilEmpty; cleared when an operation is added and
    // when the worker takes one, so it stays clear while that one runs.
    bool isIdle() const { return idle_.load(); }

protected:
    void run() override;

private:
    // The first pending operation, taken out of the list (the caller's
    // reference), or null.
    BaseOperation* takeFirst();
    // Sets the idle flag when nothing is pending (the worker, between
    // operations).
    void markIdleWhenEmpty();
    // Announces that the worker took an operation.
    void announce();

    const uint32_t maxPending_;
    // Pending operations in run order, retained, with their lock.
    BaseArray* pending_;
    // Waits for a change of the list are woken through this; each also ends
    // after 50 ms and looks again.
    std::mutex changeLock_;
    std::condition_variable changed_;
    std::atomic<bool> idle_ {true};
};
