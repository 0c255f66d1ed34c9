#pragma once

#include "platform/dispatch/DispatchQueue.h"

// The main thread's queue, drained by the main run loop in order with its
// other performed blocks.
class DispatchMainQueue : public DispatchQueue {
public:
    void async(Block block) override;
    // On the main thread the block runs at once; elsewhere the caller waits
    // until the main run loop has run it.
    void sync(Block block) override;
};
