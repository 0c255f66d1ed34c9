#include "platform/foundation/NSNull.h"

NSNull* NSNull::null()
{
    // Never released, so it outlives every container that holds it.
    static NSNull* const instance = [] {
        auto* null = new NSNull;
        null->retain();
        return null;
    }();
    return instance;
}
