#include "pelindor/maprender/NotamsDrawHelper.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<NotamsDrawHelper*> shared {nullptr};
}

NotamsDrawHelper* NotamsDrawHelper::sharedHelper() { return shared.load(); }

void NotamsDrawHelper::createSharedHelper()
{
    static std::once_flag once;
    std::call_once(once, [] { shared.store(new NotamsDrawHelper()); });
}

void NotamsDrawHelper::drawInContext(GeoGridCell*, CGContextRef) {}
