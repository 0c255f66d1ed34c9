#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"

// The label rasters of the names an area cache holds. The moving map owns the
// rasters; an area cache only tells it which names are still wanted.
class ToponymsFactory : public NSObject {
public:
    // Drops the rasters whose names are not among `names` (strings).
    virtual void flushRastersNotInArray(const NSArray* names) = 0;
};
