#pragma once

// Marks where the platform would drain autoreleased objects. Objects here are
// owned by Ref and go when their last Ref does, so the pool has nothing to do.
class NSAutoreleasePool {
public:
    NSAutoreleasePool() = default;
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
};
