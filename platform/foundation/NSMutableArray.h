#pragma once

#include <cstddef>

#include "platform/foundation/NSArray.h"

class NSMutableArray : public NSArray {
public:
    static Ref<NSMutableArray> arrayWithCapacity(std::size_t capacity);

    // Raises NSInvalidArgumentException for nil (NSNull stands for "no value").
    void addObject(Ref<NSObject> object);

private:
    NSMutableArray() = default;
};
