#pragma once

#include <functional>

#include <cstddef>

#include "platform/foundation/NSArray.h"

class NSMutableArray : public NSArray {
public:
    static Ref<NSMutableArray> arrayWithCapacity(std::size_t capacity);

    // Raises NSInvalidArgumentException for nil (NSNull stands for "no value").
    void addObject(Ref<NSObject> object);
    void addObjectsFromArray(const NSArray* array);
    // Raises NSRangeException past the end.
    void removeObjectAtIndex(std::size_t index);
    void removeAllObjects();
    // Stable sort; `before` answers whether a goes before b.
    void sortUsingComparator(const std::function<bool(const NSObject* a, const NSObject* b)>& before);

private:
    NSMutableArray() = default;
};
