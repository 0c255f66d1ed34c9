// The walk of an airspace's drawing records into a map path and a polygon:
// the first byte picks the scale (points per minute of arc), the rest are
// the records as the airspace cache hands them to the drawer. The path is
// stroked as a band into a small picture when it reaches it.
#include <cstddef>
#include <cstdint>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/maprender/AirspacesManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/io/BaseBuffer.h"

namespace {

struct Projection {
    double scale;
};

BasePoint project(void* context, double latitude, double longitude)
{
    const double scale = static_cast<Projection*>(context)->scale;
    return {(longitude - 6.0) * scale * 60 * 0.65, (latitude - 49.5) * scale * 60};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    BaseAutoreleasePool pool;
    Projection projection {1.0 + data[0]};
    auto* path = BaseObject::autorelease(new BaseDrawPath());
    AirspacesManager::appendRecords(path, data + 1, size - 1, project, &projection,
                                    static_cast<float>(projection.scale / 1852.0));
    auto* records = BaseObject::autorelease(new BaseBuffer());
    records->appendBytes(data + 1, static_cast<uint32_t>(size - 1));
    BasePolygon* polygon = AirspacesManager::polygonForZone(records);
    polygon->containsPoint(6.1, 49.6);
    if (rectIntersectsRect(path->boundingBox(), {-10, -10, 84, 84})) {
        auto* image = BaseObject::autorelease(new BaseImage());
        if (image->createContext(64, 64)) {
            path->stroke(image->context(), BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 0, 1, 0.35f), 25, 1));
            path->containsPoint(32, 32);
        }
    }
    return 0;
}
