// BaseOperation, a cancellable unit of work run by a BaseOperationQueue.
//
// With a target, the work is the target's handleMessage with no first
// argument and the message dictionary as the second; without one, the
// operation's own `main`, which subclasses override. While the work runs,
// the message dictionary holds the operation under
// "__base_operation_object__", so that the handler can find the operation it
// runs for and test its flags.
//
// `cancel` marks the operation at once (isCancelRequested, for work in
// progress that can stop early), then waits for a running `execute` to end
// and marks it cancelled: a cancelled operation is not run.
#pragma once

#include <atomic>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseDictionary;

class BaseOperation : public BaseObject {
public:
    BaseOperation();
    ~BaseOperation() override;

    BaseOperation(const BaseOperation&) = delete;

    // Retains the target (releasing the former one); the message becomes a
    // shallow copy of the given dictionary, or a new empty one.
    void setTarget(BaseObject* target, BaseDictionary* message);
    void cancel();
    // Called by the queue's worker: unless cancelled, does the work; marks
    // the operation finished either way.
    void execute();

    bool isCancelRequested() const { return cancelRequested_.load(std::memory_order_acquire); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    bool isFinished() const { return finished_.load(std::memory_order_acquire); }

    // The operation whose work runs on the calling thread, null elsewhere.
    static BaseOperation* currentOperation();

protected:
    // The work of an operation without a target; the default does nothing.
    virtual void main();

private:
    std::atomic<bool> cancelRequested_ {false};
    std::atomic<bool> cancelled_ {false};
    std::atomic<bool> finished_ {false};
    // Held for the whole of execute.
    std::recursive_mutex lock_;
    BaseObject* target_ = nullptr;
    BaseDictionary* message_ = nullptr;
};
