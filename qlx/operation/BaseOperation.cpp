#include "qlx/operation/BaseOperation.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

namespace {

// Operations run on worker threads that may outlive static destruction at
// exit: the key lives for the process.
BaseString& kOperationKey = *new BaseString("__base_operation_object__"_lit);

thread_local BaseOperation* runningOperation = nullptr;

}  // namespace

BaseOperation::BaseOperation() = default;

BaseOperation::~BaseOperation()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    release(message_);
    release(target_);
}

void BaseOperation::setTarget(BaseObject* target, BaseDictionary* message)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setRetained(target_, target);
    release(message_);
    message_ = message ? message->copy(1) : new BaseDictionary();
}

void BaseOperation::cancel()
{
    cancelRequested_.store(true, std::memory_order_release);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    cancelled_.store(true, std::memory_order_release);
}

BaseOperation* BaseOperation::currentOperation()
{
    return runningOperation;
}

void BaseOperation::execute()
{
    BaseAutoreleasePool pool;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!isCancelled()) {
        BaseOperation* outer = runningOperation;
        runningOperation = this;
        if (target_) {
            // Only for the length of the work: the operation holds its
            // dictionary, so a lasting entry would keep both alive for ever
            // when the operation is never run.
            message_->setObjectForKey(this, &kOperationKey);
            target_->handleMessage(nullptr, message_);
            message_->removeObjectForKey(&kOperationKey);
        } else {
            main();
        }
        runningOperation = outer;
    }
    finished_.store(true, std::memory_order_release);
}

void BaseOperation::main() {}
