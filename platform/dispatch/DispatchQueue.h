#pragma once

#include <functional>

#include "platform/foundation/NSObject.h"

// A queue of blocks: the main queue (DispatchMainQueue) or the global
// concurrent queue (DispatchGlobalQueue). Reached through Dispatch.h.
class DispatchQueue : public NSObject {
public:
    using Block = std::function<void()>;

    virtual void async(Block block) = 0;
    // Returns once the block has run.
    virtual void sync(Block block) = 0;
};
