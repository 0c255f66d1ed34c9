/*
 * Draws the airspaces of one grid cell and has their label cards made afterwards. drawInCell
 * locks, makes the cell current, sets the scale and lets drawAirspaces paint and collect label
 * requests; after unlocking it posts them to the main loop, which brings them back to
 * handleRequest. While a cell is current, projectPoint uses that cell's own mapping, so the
 * inherited path code yields cell pixels. The current cell and context are shared state, valid
 * only under the drawing lock.
 */
#include "pelindor/maprender/AirspacesManagerGeoGrid.h"

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/maprender/AirspacesLabelsRasterFactory.h"
#include "pelindor/maprender/AirspacesStyle.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/operation/BaseOperation.h"

namespace {

// Registration, posting and the test in handleRequest all use this one string.
BaseString kMakeLabel("MAKE_AIRSPACE_LABEL"_lit);

// A null operation counts as one that is never cancelled, which lets a caller draw without a
// queue.
bool cancelled(const BaseOperation* operation)
{
    return operation && (operation->isCancelRequested() || operation->isCancelled());
}

// The current cell for the length of a drawing or a path, retained.
class CurrentCell {
public:
    // Holds references to the drawer's own fields, so the lock must be held for its whole life. Do
    // not nest two on one drawer: the destructor sets the fields to null and does not bring back
    // an outer cell.
    CurrentCell(GeoGridCell*& slot, CGContextRef& contextSlot, GeoGridCell* cell, CGContextRef context)
        : slot_(slot), contextSlot_(contextSlot)
    {
        slot_ = BaseObject::retain(cell);
        contextSlot_ = context;
    }
    ~CurrentCell()
    {
        BaseObject::release(slot_);
        slot_ = nullptr;
        contextSlot_ = nullptr;
    }
    CurrentCell(const CurrentCell&) = delete;

private:
    GeoGridCell*& slot_;
    CGContextRef& contextSlot_;
};

}  // namespace

AirspacesManagerGeoGrid::AirspacesManagerGeoGrid(AirspacesCache* cache) : AirspacesManager(cache)
{
    // Registered under the label name, so the requests posted by drawInCell come back through
    // handleRequest.
    NotificationCenter::defaultCenter()->addObserver(this, &kMakeLabel);
}

AirspacesManagerGeoGrid::~AirspacesManagerGeoGrid() { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

BasePoint AirspacesManagerGeoGrid::projectPoint(double latitude, double longitude)
{
    // Outside a drawing or path call there is no current cell, and the base projection applies.
    return cell_ ? cell_->pointForLatLon(latitude, longitude) : AirspacesManager::projectPoint(latitude, longitude);
}

void AirspacesManagerGeoGrid::drawInCell(GeoGridCell* cell, CGContextRef context, BaseOperation* operation)
{
    if (!cell || !context)
        return;
    // Declared outside the locked block, because the request array belongs to this pool and is
    // still read by the posting loop.
    BaseAutoreleasePool pool;
    auto* labelRequests = BaseArray::autorelease(new BaseArray());
    {
        std::lock_guard<std::recursive_mutex> guard(drawingLock());
        // Declared after the guard, so it is undone first, while the lock is still held.
        CurrentCell current(cell_, context_, cell, context);
        // Points come from the cell, so origin and reference do not matter here; the scale does,
        // as pathForZone turns radii into points with it.
        setProjection(0, 0, 0, 0, cell->scale());
        drawAirspaces(operation, labelRequests);
    }
    // Posted once the drawing lock is let go: on the main thread the post is
    // delivered at once, and the card it makes announces itself to the grid,
    // whose observers must never wait behind this lock.
    for (BaseArray::ConstIterator it(labelRequests); it; it.next())
        BaseEventLoop::mainLoop()->postMessage(&kMakeLabel, static_cast<BaseDictionary*>(it.object()), this, 0);
}

// The cell must not be null, as its scale is read. The finished path holds pixel coordinates and
// no longer depends on the current cell once the lock is released.
BaseDrawPath* AirspacesManagerGeoGrid::pathInCell(GeoGridCell* cell, const BaseBuffer* polygon)
{
    std::lock_guard<std::recursive_mutex> guard(drawingLock());
    CurrentCell current(cell_, context_, cell, nullptr);
    setProjection(0, 0, 0, 0, cell->scale());
    return pathForZone(polygon);
}

BaseDrawPath* AirspacesManagerGeoGrid::pathForAirspace(BaseDictionary* airspace, GeoGridCell* cell, CGContextRef)
{
    // The outline is fetched before pathInCell takes the drawing lock.
    BaseBuffer* polygon = airspaceCache()->decodedPolygonForZone(airspace);
    return polygon && cell ? pathInCell(cell, polygon) : nullptr;
}

void AirspacesManagerGeoGrid::drawAirspaces(BaseOperation* operation, BaseArray* labelRequests)
{
    const BaseRect pixel = cell_->pixelRect();
    // The margin goes on both sides: a cell of 256 pixels gets a clip from -10 to 266, which is
    // 276 wide.
    setClipRect({-kClipMargin, -kClipMargin, pixel.width + 2 * kClipMargin, pixel.height + 2 * kClipMargin});
    // Read once, so a settings change in the middle of a cell does not leave it with labels for
    // half its airspaces.
    const bool labelsOn = labelRasterCache()->labelsEnabled();
    // Cancelling is noticed between airspaces, not within one. Requests collected up to then are
    // still posted by drawInCell.
    for (BaseArray::ConstIterator it(cell_->airspaces()); it && !cancelled(operation); it.next()) {
        // Drains the temporary paths and buffers after each airspace, so a crowded cell does not
        // pile them up.
        BaseAutoreleasePool pool;
        auto* airspace = dynamic_cast<BaseDictionary*>(it.object());
        if (!airspace)
            continue;
        const int zoneClass = airspace->intForCStringKey("zone_class", 0);
        const int lowerLimit = airspace->intForCStringKey("zone_min_alt", 0);
        BaseBuffer* polygon = airspaceCache()->decodedPolygonForZone(airspace);
        BaseStyle* border = style()->borderStyleFor(zoneClass, lowerLimit);
        // The border is looked up here as well as in drawAirspace, since the label needs its
        // colour and a class without one gets no label.
        if (!polygon || !border)
            continue;
        drawAirspace(polygon, zoneClass, lowerLimit, context_);
        if (labelsOn) {
            auto* request = new (0) BaseDictionary();
            // The three keys are what handleRequest reads; the colour stays in the request, which
            // is handed on whole as the label style.
            request->setObjectForCStringKey(border->color(), "airspaceColor");
            request->setObjectForCStringKey(airspace->objectForCStringKey("id"), "airspaceID");
            request->setObjectForCStringKey(airspace, "anAirspace");
            labelRequests->addObject(request);
        }
    }
}

BaseObject* AirspacesManagerGeoGrid::handleRequest(BaseString* name, BaseObject* data, BaseObject* sender)
{
    // Each drawer makes the cards of its own requests.
    if (!areEqual(name, &kMakeLabel) || sender != this)
        return nullptr;
    auto* request = dynamic_cast<BaseDictionary*>(data);
    if (!request)
        return nullptr;
    auto* key = dynamic_cast<BaseString*>(request->objectForCStringKey("airspaceID"));
    // A repeated request is cheap: the factory returns the card it already has for the key, so a
    // redrawn cell may ask again. The return value carries no answer; the card is found later
    // through the cache.
    labelRasterCache()->rasterForKey(key, request->objectForCStringKey("anAirspace"), request);
    return nullptr;
}
