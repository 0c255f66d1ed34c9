#include "platform/dispatch/DispatchMainQueue.h"

#include "platform/foundation/NSRunLoop.h"

void DispatchMainQueue::async(Block block)
{
    NSRunLoop::mainRunLoop()->performBlock(std::move(block));
}

void DispatchMainQueue::sync(Block block)
{
    NSRunLoop::performOnMainThread(std::move(block), true);
}
