#include "pelindor/maprender/NotamLocationsSource.h"

#include <atomic>

#include "pelindor/maprender/NotamsDrawHelper.h"

namespace {
std::atomic<NotamLocationsSource*> registered {nullptr};
}

NotamLocationsSource* NotamLocationsSource::shared() { return registered.load(); }

void NotamLocationsSource::setShared(NotamLocationsSource* source)
{
    // The helper keeps its own reference, so the one replaced can go.
    release(registered.exchange(retain(source)));
    if (NotamsDrawHelper* helper = NotamsDrawHelper::sharedHelper())
        helper->setDatabase(source);
}
