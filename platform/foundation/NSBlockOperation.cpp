#include "platform/foundation/NSBlockOperation.h"

Ref<NSBlockOperation> NSBlockOperation::blockOperationWithBlock(std::function<void()> block)
{
    return Ref<NSBlockOperation>(new NSBlockOperation(std::move(block)));
}

void NSBlockOperation::main()
{
    if (block_)
        block_();
}
