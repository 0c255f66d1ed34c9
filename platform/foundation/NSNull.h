#pragma once

#include "platform/foundation/NSObject.h"

// The object that stands for "no value" inside containers. One instance exists.
class NSNull : public NSObject {
public:
    static NSNull* null();

private:
    NSNull() = default;
};
