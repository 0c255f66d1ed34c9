#pragma once

#include <functional>

#include "platform/foundation/NSOperation.h"
#include "platform/foundation/Ref.h"

// An operation that runs one block.
class NSBlockOperation : public NSOperation {
public:
    static Ref<NSBlockOperation> blockOperationWithBlock(std::function<void()> block);

protected:
    void main() override;

private:
    explicit NSBlockOperation(std::function<void()> block) : block_(std::move(block)) {}

    std::function<void()> block_;
};
