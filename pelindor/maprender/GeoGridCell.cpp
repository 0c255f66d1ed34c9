/*
 * Collects the map items that fall in or near one rectangle of the map and draws them into an
 * image that the cell keeps. A render first refreshes the four item lists from the grid's sources;
 * a list that really changed drops the image, and a missing image is what causes a new drawing.
 * The recursive lock guards the lists, the pixel rectangle and the image, while the drawing itself
 * runs outside it, so cancellation is checked again before an image is stored. The cell also finds
 * the airspaces under a position, using the list from the last collection.
 */
#include "pelindor/maprender/GeoGridCell.h"

#include <cmath>

#include "pelindor/maprender/AirspacesManagerGeoGrid.h"
#include "pelindor/maprender/GeoGridManager.h"
#include "pelindor/maprender/GeoGridSources.h"
#include "pelindor/maprender/NotamsDrawHelper.h"
#include "pelindor/maprender/ObstaclesDrawHelper.h"
#include "pelindor/maprender/WaypointsSymbols.h"
#include "pelindor/maprender/WeatherStationsDrawHelper.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/operation/BaseOperation.h"

namespace {

// Without an operation the work counts as not cancelled, so a render can also run on its own.
bool operationCancelled(const BaseOperation* operation)
{
    return operation && (operation->isCancelRequested() || operation->isCancelled());
}

double doubleOf(BaseObject* item, const char* key)
{
    return BaseDictionary::doubleForCStringKey(dynamic_cast<BaseDictionary*>(item), key, 0.0);
}

int intOf(BaseObject* item, const char* key)
{
    return BaseDictionary::intForCStringKey(dynamic_cast<BaseDictionary*>(item), key, 0);
}

}  // namespace

// The cell owns the four new lists and holds references to the key and the grid; the destructor
// gives all of them back.
GeoGridCell::GeoGridCell(BaseString* key, GeoGridManager* grid)
    : key_(retain(key)),
      waypoints_(new BaseArray()),
      airspaces_(new BaseArray()),
      obstacles_(new BaseArray()),
      weatherStations_(new BaseArray()),
      grid_(retain(grid))
{
}

GeoGridCell::~GeoGridCell()
{
    release(image_);
    release(weatherStations_);
    release(obstacles_);
    release(airspaces_);
    release(waypoints_);
    release(key_);
    release(grid_);
}

const char* GeoGridCell::className() const { return "GeoGridCell"; }

// The flag is set under the same lock that render takes to store its image. Either render sees the
// flag and discards its drawing, or the image was stored first and is released here.
void GeoGridCell::cancel()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    cancelled_.store(true);
    release(image_);
    image_ = nullptr;
}

void GeoGridCell::setPixelRect(double x, double y, double width, double height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    pixelRect_ = {x, y, width, height};
}

BaseRect GeoGridCell::pixelRect() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pixelRect_;
}

void GeoGridCell::invalidateImage()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    release(image_);
    image_ = nullptr;
}

void GeoGridCell::appendWaypointsTo(BaseArray* array)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (array)
        array->addObjectsFromArray(waypoints_);
}

// Hands out the pointer without an extra reference: the cell still owns the image and releases it
// on cancel or invalidation.
BaseImage* GeoGridCell::image()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return image_;
}

// Dividing by the scale and then by 60 turns a margin in pixels into degrees. At scale 10 a margin
// of 16 gives 16 / 10 / 60, about 0.027 degrees, added on all four sides.
BaseRect GeoGridCell::expandedGeoRect(double margin) const
{
    const double d = margin / scale_ / 60.0;
    return {geoRect_.x - d, geoRect_.y - d, geoRect_.width + 2 * d, geoRect_.height + 2 * d};
}

// Maps linearly from the cell's south-west corner, with y growing north. In a cell 512 pixels wide
// that covers 0.1 degrees from longitude 6, longitude 6.05 gives x = 256. Positions outside the
// cell are not clipped and give negative or larger values.
BasePoint GeoGridCell::pointForLatLon(double latitude, double longitude) const
{
    const BaseRect pixel = pixelRect();
    return {(longitude - geoRect_.x) / geoRect_.width * pixel.width,
            (latitude - geoRect_.y) / geoRect_.height * pixel.height};
}

// Null leaves the list alone, and an equal list keeps the finished image, which spares a redraw.
// Otherwise the contents are copied in and the image is dropped under the same lock;
// invalidateImage locks again, which the recursive mutex allows.
void GeoGridCell::replaceList(BaseArray* list, BaseArray* items)
{
    if (!items)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (list->isEqual(items))
        return;
    list->removeAllObjects();
    list->addObjectsFromArray(items);
    invalidateImage();
}

void GeoGridCell::setWaypoints(BaseArray* items) { replaceList(waypoints_, items); }
void GeoGridCell::setAirspaces(BaseArray* items) { replaceList(airspaces_, items); }
void GeoGridCell::setObstacles(BaseArray* items) { replaceList(obstacles_, items); }
void GeoGridCell::setWeatherStations(BaseArray* items) { replaceList(weatherStations_, items); }

bool GeoGridCell::hasItems() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return waypoints_->count() || airspaces_->count() || obstacles_->count() || weatherStations_->count();
}

// Rounds everything to float before comparing, so a point at 5.99999999 counts as lying on a left
// edge at 6. The left and bottom edges belong to the rectangle, the right and top ones do not.
bool GeoGridCell::containsPointSinglePrecision(const BaseRect& rect, double x, double y)
{
    const float left = static_cast<float>(rect.x), bottom = static_cast<float>(rect.y);
    const float right = left + static_cast<float>(rect.width), top = bottom + static_cast<float>(rect.height);
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    return px >= left && px < right && py >= bottom && py < top;
}

// The factors are shares of the box's own size, added on each side: longitudes 6.0 to 6.2 with a
// factor of 0.5 become 5.9 to 6.3. Factors of 0 give the plain box.
BaseRect GeoGridCell::widenedItemBox(BaseObject* item, const char* minLon, const char* minLat, const char* maxLon,
                                     const char* maxLat, double lonFactor, double latFactor)
{
    const double x = doubleOf(item, minLon), y = doubleOf(item, minLat);
    const double width = doubleOf(item, maxLon) - x, height = doubleOf(item, maxLat) - y;
    return {x - lonFactor * width, y - latFactor * height, width * (1 + 2 * lonFactor), height * (1 + 2 * latFactor)};
}

void GeoGridCell::collectItems(BaseOperation* operation)
{
    GeoGridSources* sources = grid_->sources();
    BaseArray* airspaceItems = sources->copyFilteredAirspaceItems();
    BaseArray* stationItems = sources->copyWeatherStationItems();
    // Waypoint symbols are drawn 32 pixels wide around their point, so one up to 16 pixels outside
    // the cell still reaches into it.
    const BaseRect r16 = expandedGeoRect(16);

    // A loading cache gives no items: the list empties for this render.
    BaseArray* taken = BaseArray::autorelease(new BaseArray());
    BaseArray* waypointItems = sources->copyWaypointItems();
    for (BaseArray::ConstIterator it(waypointItems); it && !operationCancelled(operation); it.next()) {
        BaseObject* item = it.object();
        if (intOf(item, "waypoint_type") <= 28
            && rectContainsPoint(r16, {doubleOf(item, "waypoint_longitude"), doubleOf(item, "waypoint_latitude")}))
            taken->addObject(item);
    }
    // A cancelled loop leaves only part of the items in the array. Storing that would replace a
    // complete list and drop a valid image.
    if (!operationCancelled(operation))
        setWaypoints(taken);

    BaseArray* stations = BaseArray::autorelease(new BaseArray());
    for (BaseArray::ConstIterator it(stationItems); it && !operationCancelled(operation); it.next()) {
        BaseObject* item = it.object();
        if (rectContainsPoint(r16, {doubleOf(item, "waypoint_longitude"), doubleOf(item, "waypoint_latitude")}))
            stations->addObject(item);
    }
    if (!operationCancelled(operation))
        setWeatherStations(stations);

    collectAirspaces(airspaceItems, operation);
    collectObstacles();
}

// The widening in longitude grows with the latitude of the cell's middle: nothing at the equator,
// and at 60 degrees, where the cosine is 0.5, half the zone's width on each side.
void GeoGridCell::collectAirspaces(BaseArray* airspaceItems, BaseOperation* operation)
{
    const double c = std::cos((geoRect_.y + geoRect_.height / 2) * M_PI / 180.0);
    BaseArray* taken = BaseArray::autorelease(new BaseArray());
    for (BaseArray::ConstIterator it(airspaceItems); it && !operationCancelled(operation); it.next()) {
        BaseObject* item = it.object();
        if (rectIntersectsRect(widenedItemBox(item, "zone_min_lon", "zone_min_lat", "zone_max_lon", "zone_max_lat", 1 - c, kLatitudeWidening),
                               geoRect_))
            taken->addObject(item);
    }
    if (!operationCancelled(operation))
        setAirspaces(taken);
}

void GeoGridCell::collectObstacles()
{
    BaseArray* items = grid_->sources()->copyObstacleItems();
    if (!items)
        return;  // loading: the list stays as it was
    const double e = 1 - std::cos((geoRect_.y + geoRect_.height / 2) * M_PI / 180.0);
    const BaseRect r32 = expandedGeoRect(32);
    BaseArray* taken = BaseArray::autorelease(new BaseArray());
    for (BaseArray::ConstIterator it(items); it; it.next()) {
        BaseObject* item = it.object();
        const double minLon = doubleOf(item, "min_lon"), minLat = doubleOf(item, "min_lat");
        // An obstacle whose corners coincide has a box of no size, which stays empty however large
        // the factors are, so it is tested as a point. Obstacles with an extent are tested by
        // their widened box.
        const bool point = minLon == doubleOf(item, "max_lon") && minLat == doubleOf(item, "max_lat");
        if (point ? containsPointSinglePrecision(r32, minLon, minLat)
                  : rectIntersectsRect(widenedItemBox(item, "min_lon", "min_lat", "max_lon", "max_lat", e, kLatitudeWidening), r32))
            taken->addObject(item);
    }
    setObstacles(taken);
}

// The lists are collected first, because that step decides whether the old image survives. An
// image still present afterwards matches the lists and is kept.
void GeoGridCell::render(BaseOperation* operation)
{
    BaseAutoreleasePool pool;
    collectItems(operation);
    if (!image() && !operationCancelled(operation) && !isCancelled()) {
        BaseImage* drawn = new BaseImage();
        bool ready;
        if (hasItems()) {
            const BaseRect pixel = pixelRect();
            // Rounded up, so that a fractional edge is still covered: 511.2 pixels give 512.
            ready = drawn->createContext(static_cast<int32_t>(std::ceil(pixel.width)),
                                         static_cast<int32_t>(std::ceil(pixel.height)));
            if (ready)
                drawItems(drawn->context(), operation);
        } else {
            // A cell without items still gets a tiny image. With none at all, each later render
            // would find it missing and draw again.
            ready = drawn->createContext(4, 4);
        }
        if (ready)
            drawn->cgImage();
        {
            // The cell may have been cancelled, or given an image, while this one was being drawn.
            // When the new image is stored, its reference passes to the cell, and clearing the
            // local pointer keeps the release below from taking it back.
            std::lock_guard<std::recursive_mutex> guard(lock_);
            if (ready && !isCancelled() && !image_) {
                image_ = drawn;
                drawn = nullptr;
            }
        }
        release(drawn);
    }
    if (!operationCancelled(operation) && !isCancelled())
        publish();
}

// Empty here; render calls it at the end of each pass that was not cancelled, even when the old
// image was kept.
void GeoGridCell::publish() {}

// The smaller the scale, the more weight a waypoint needs to be drawn. Each bound belongs to the
// step above it: 3.9 asks for weight 2, 4 for weight 1, and from 8.5 on every weight from 0 up is
// drawn.
int GeoGridCell::minimumWaypointWeight(double scale)
{
    if (scale < 2)
        return 3;
    if (scale < 4)
        return 2;
    if (scale < 8.5)
        return 1;
    return 0;
}

// Later layers lie over earlier ones: waypoints, NOTAMs, weather stations, obstacles and finally
// airspaces. The operation is checked between waypoints and handed on to the longer steps, so a
// cancelled drawing can end half done; render does not store it if the cell itself was cancelled.
void GeoGridCell::drawItems(CGContextRef context, BaseOperation* operation)
{
    const int minimumWeight = minimumWaypointWeight(scale_);
    WaypointsSymbols* symbols = WaypointsSymbols::sharedInstance();
    for (BaseArray::ConstIterator it(waypoints_); it && !operationCancelled(operation); it.next()) {
        auto* waypoint = dynamic_cast<BaseDictionary*>(it.object());
        if (!waypoint || intOf(waypoint, "weight") < minimumWeight)
            continue;
        const BasePoint point = pointForLatLon(doubleOf(waypoint, "waypoint_latitude"), doubleOf(waypoint, "waypoint_longitude"));
        // Above scale 6 a waypoint gets its symbol, centred on the point, or nothing if there is
        // none. Up to 6 it is a small square in the waypoint's colour.
        if (scale_ > 6) {
            if (BaseImage* symbol = symbols->imageForWaypoint(waypoint))
                symbol->drawInRect(point.x - 16, point.y - 16, 32, 32, context);
        } else {
            BaseDrawPath* square = BaseObject::autorelease(new BaseDrawPath());
            square->addRect({point.x - 2, point.y - 2, 4, 4});
            square->stroke(context, BaseStyle::styleWithColor(symbols->colorForWaypoint(waypoint), 2.0f, 0));
        }
    }
    if (NotamsDrawHelper* notams = NotamsDrawHelper::sharedHelper())
        notams->drawInContext(this, context);
    WeatherStationsDrawHelper::sharedHelper()->drawInContext(this, context, operation);
    if (grid_->sources()->obstaclesOnMap())
        ObstaclesDrawHelper::sharedHelper()->drawInContext(this, context, operation);
    if (static_cast<float>(scale_ / 1852.0) > GeoGridManager::kAirspacesMinimumScale && !operationCancelled(operation))
        grid_->airspaceDrawer()->drawInCell(this, context, operation);
}

// Sorts out candidates by their bounding box first, and builds the costlier outline only for those
// whose box holds the position. The result keeps the order of the cell's list and is empty when
// nothing matches.
BaseArray* GeoGridCell::airspacesAtPoint(double latitude, double longitude)
{
    BaseArray* result = BaseArray::autorelease(new BaseArray());
    // The worker replaces the list under the cell lock: read a copy of it.
    BaseArray* candidates;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        candidates = BaseArray::autorelease(airspaces_->copy(1));
    }
    // The probe is in cell pixels because the paths below are built for this cell; the two must
    // share one coordinate system.
    const BasePoint probe = pointForLatLon(latitude, longitude);
    for (BaseArray::ConstIterator it(candidates); it; it.next()) {
        auto* airspace = dynamic_cast<BaseDictionary*>(it.object());
        const BaseRect box = widenedItemBox(airspace, "zone_min_lon", "zone_min_lat", "zone_max_lon", "zone_max_lat", 0, 0);
        if (!airspace || !rectContainsPoint(box, {longitude, latitude}))
            continue;
        // A pool for each candidate frees its bitmap before the next one is made. The result array
        // was autoreleased outside this pool and outlives it.
        BaseAutoreleasePool pool;
        BaseImage* bitmap = BaseObject::autorelease(new BaseImage());
        if (!bitmap->createContext(128, 128))
            continue;
        // Held from the building of the path until the point has been tested, so both happen under
        // one hold of the drawing lock.
        std::lock_guard<std::recursive_mutex> guard(AirspacesManagerGeoGrid::drawingLock());
        BaseDrawPath* path = grid_->airspaceDrawer()->pathForAirspace(airspace, this, bitmap->context());
        if (path && path->containsPoint(probe.x, probe.y))
            result->addObject(airspace);
    }
    return result;
}
