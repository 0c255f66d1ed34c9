/*
 * Turns packed outline records into paths and paints them as an inner band with a border on top.
 * drawAirspace takes the lock, looks up both styles, builds the path through pathForZone and
 * appendRecords, and paints if the path's box meets the clip rectangle. Points go through the
 * virtual projectPoint, so a subclass can change the projection without touching the decoding.
 * Projection and clip rectangle are state of the drawer and must be set, under the same lock,
 * before a path is built or drawn. labelRasters only gathers cards that already exist.
 */
#include "pelindor/maprender/AirspacesManager.h"

#include <cmath>

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "pelindor/maprender/AirspacesLabelsRasterFactory.h"
#include "pelindor/maprender/AirspacesStyle.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// More shared styles than any design has: the copies are dropped and made anew.
constexpr std::size_t kMaximumShadingCopies = 80;

// Paths keep single-precision coordinates: a number beyond this is no place
// on any drawing.
bool drawable(double value) { return std::isfinite(value) && std::abs(value) < 1e30; }

}  // namespace

// Recursive because a caller may hold it already: drawing a cell locks it around the whole job,
// and drawAirspace locks it again on the same thread.
std::recursive_mutex& AirspacesManager::drawingLock()
{
    // The worker may draw while the process ends: the lock lives on.
    static std::recursive_mutex& lock = *new std::recursive_mutex();
    return lock;
}

// The drawer owns the references that come with the new styles and card cache, and adds its own to
// a given airspace cache; the destructor gives back all three.
AirspacesManager::AirspacesManager(AirspacesCache* cache)
    : style_(new AirspacesStyle()),
      labels_(new AirspacesLabelsRasterFactory(1.0)),
      cache_(retain(cache))
{
}

AirspacesCache* AirspacesManager::airspaceCache()
{
    // The shared cache lives for the process: it is not retained.
    return cache_ ? cache_ : AirspacesCache::sharedCache();
}

AirspacesManager::~AirspacesManager()
{
    for (auto& [shared, copy] : shadingCopies_) {
        release(shared);
        release(copy);
    }
    // Comes before the releases, since it calls into both style_ and labels_.
    stopObservingSettings();
    release(style_);
    release(labels_);
    release(cache_);
}

void AirspacesManager::stopObservingSettings()
{
    style_->stopObservingSettings();
    labels_->stopObservingSettings();
}

// Stores the values for later projectPoint calls. A path built earlier keeps its points, so set
// the projection first.
void AirspacesManager::setProjection(double originX, double originY, double referenceLatitude,
                                     double referenceLongitude, double scale)
{
    originX_ = originX;
    originY_ = originY;
    referenceLatitude_ = referenceLatitude;
    referenceLongitude_ = referenceLongitude;
    scale_ = scale;
}

BasePoint AirspacesManager::projectPoint(double latitude, double longitude)
{
    // The points go in as longitude, latitude, the reverse of this method's parameter order.
    return GeoUtilities::projectToView({longitude, latitude}, scale_, {referenceLongitude_, referenceLatitude_},
                                       {originX_, originY_});
}

// Static and given its projection as a function with a context, so it can serve callers that have
// no drawer. Null bytes leave the path untouched, without even closing it.
void AirspacesManager::appendRecords(BaseDrawPath* path, const void* bytes, std::size_t length, Projector project,
                                     void* projectContext, float pointsPerMetre)
{
    if (!bytes)
        return;
    for (const ZoneDrawingRecord& record : ZoneDrawingRecords::decode(bytes, length)) {
        // A record whose numbers are not finite (or far beyond any drawing) adds
        // nothing.
        const BasePoint point = project(projectContext, record.latitude, record.longitude);
        // For example, 1852 m at 60 / 1852 points per metre gives 60 points. Records without a
        // radius ignore the value.
        const float radius = record.radius * pointsPerMetre;
        if (!drawable(point.x) || !drawable(point.y))
            continue;
        switch (record.type) {
        case ZoneDrawingRecord::LineTo:
            path->lineTo(point.x, point.y);
            break;
        case ZoneDrawingRecord::MoveTo:
            path->moveTo(point.x, point.y);
            break;
        case ZoneDrawingRecord::Arc:
            // The bearings are checked here and not above, because other record types do not use
            // them. The direction flag is inverted: a clockwise record passes 0, and bearings 0 to
            // 90 then run through the north-east.
            if (drawable(record.startBearing) && drawable(record.endBearing) && drawable(radius))
                path->addArc(double(point.x), double(point.y), double(record.startBearing), double(record.endBearing),
                             double(radius), record.clockwise ? 0 : 1);
            break;
        case ZoneDrawingRecord::Circle:
            if (drawable(radius))
                path->addCircle(point.x, point.y, radius);
            break;
        }
    }
    path->closePath();
}

BaseDrawPath* AirspacesManager::pathForZone(const BaseBuffer* polygon)
{
    auto* path = autorelease(new BaseDrawPath());
    if (!polygon)
        return path;
    // Captures nothing, so it converts to the plain function pointer; the drawer travels as the
    // context. The call is virtual, which is how a subclass's projection reaches the records.
    const auto project = [](void* self, double latitude, double longitude) {
        return static_cast<AirspacesManager*>(self)->projectPoint(latitude, longitude);
    };
    // The scale is in points per minute of arc and a minute is 1852 m, so 20 points per minute
    // make about 0.0108 points per metre.
    appendRecords(path, polygon->bytes(), polygon->length(), project, this, static_cast<float>(scale_ / 1852.0));
    return path;
}

// Move-to, arc and circle records are left out, so a start point is in the polygon only if a
// line-to returns to it. A null buffer gives a polygon without points of its own.
BasePolygon* AirspacesManager::polygonForZone(const BaseBuffer* polygon)
{
    auto* result = autorelease(new BasePolygon());
    if (polygon) {
        for (const ZoneDrawingRecord& record : ZoneDrawingRecords::decode(polygon->bytes(), polygon->length()))
            if (record.type == ZoneDrawingRecord::LineTo)
                result->addPoint(record.longitude, record.latitude);
    }
    result->close();
    return result;
}

// The returned style is borrowed. Use it before asking for another: a call that finds 80 copies
// kept releases them all before it makes the new one.
BaseStyle* AirspacesManager::drawingShadingStyle(BaseStyle* shading)
{
    for (const auto& [shared, copy] : shadingCopies_)
        if (shared == shading)
            return copy;
    if (shadingCopies_.size() >= kMaximumShadingCopies) {
        for (auto& [shared, copy] : shadingCopies_) {
            release(shared);
            release(copy);
        }
        shadingCopies_.clear();
    }
    // The copy comes with a reference of its own, which the list takes over; the shared style
    // needs an extra retain.
    auto* copy = static_cast<BaseStyle*>(shading->copy(1));
    copy->setNoAntialias(1);
    copy->setLineJoin(1);
    shadingCopies_.emplace_back(retain(shading), copy);
    return copy;
}

void AirspacesManager::drawAirspace(const BaseBuffer* polygon, int zoneClass, int lowerLimit, CGContextRef context)
{
    // Checked before locking, so such a class costs no wait.
    if (zoneClass < 1)
        return;
    std::lock_guard<std::recursive_mutex> guard(drawingLock());
    BaseStyle* shading = style_->shadingStyleFor(zoneClass, lowerLimit);
    BaseStyle* border = style_->borderStyleFor(zoneClass, lowerLimit);
    if (!shading || !border)
        return;
    BaseDrawPath* path = pathForZone(polygon);
    // The test uses the projected path, so the clip rectangle must be in the same points as the
    // projection.
    if (!rectIntersectsRect(path->boundingBox(), clip_))
        return;
    BaseStyle* band = drawingShadingStyle(shading);
    // A band whose style is itself filled is filled even while shading is off. The border is
    // stroked last in either case, so the band cannot cover it.
    if (style_->shadingEnabled() || band->filled())
        path->fill(context, band);
    else
        path->stroke(context, band);
    path->stroke(context, border);
}

BaseArray* AirspacesManager::labelRasters()
{
    auto* rasters = autorelease(new BaseArray());
    if (!labels_->labelsEnabled() || !airspaceCache()->labelsEnabled())
        return rasters;
    BaseArray* items = airspaceCache()->copyFilteredItems();
    for (BaseArray::ConstIterator it(items); it; it.next()) {
        auto* item = dynamic_cast<BaseDictionary*>(it.object());
        // Asks for cached cards only: an airspace whose card has not been made yet is left out and
        // nothing is rendered here.
        if (BaseImage* raster = labels_->cachedRaster(BaseDictionary::stringForCStringKey(item, "id", nullptr)))
            rasters->addObject(raster);
    }
    return rasters;
}
