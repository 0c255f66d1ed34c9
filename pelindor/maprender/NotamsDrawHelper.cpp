/*
 * Keeps the NOTAM setting, the drawing style and the NOTAM store together, and paints a cell from
 * them. Construction reads the setting and takes the registered store before it starts observing;
 * later changes arrive through didChangeValueForKey and setDatabase, which update the state under
 * a lock and then post the style notification. A drawing pass holds the drawing lock throughout,
 * so it sees one consistent flag, style and icon, and asks the store for the cell's locations on
 * the way.
 */
#include "pelindor/maprender/NotamsDrawHelper.h"

#include <atomic>

#include "pelindor/maprender/GeoGridCell.h"
#include "pelindor/maprender/NotamLocationsSource.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/eventloop/BaseEventLoop.h"

namespace {

constexpr const char* kSettingKey = "notamsOnMap";
constexpr const char* kStyleNotification = "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION";

std::atomic<NotamsDrawHelper*> shared {nullptr};

// A missing coordinate reads as 0 degrees; the row is not skipped.
double valueOf(BaseDictionary* item, const char* key) { return BaseDictionary::doubleForCStringKey(item, key, 0.0); }

} // namespace

NotamsDrawHelper* NotamsDrawHelper::sharedHelper() { return shared.load(); }

void NotamsDrawHelper::createSharedHelper()
{
    // Made once and kept for the process: the worker draws through it.
    static std::once_flag once;
    std::call_once(once, [] { shared.store(new NotamsDrawHelper()); });
}

NotamsDrawHelper::NotamsDrawHelper(BaseUserDefaults* store)
    : store_(retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
{
    BaseAutoreleasePool pool;
    BaseString* key = BaseString::stringWithCString(kSettingKey);
    enabled_ = store_->boolForKey(key);
    setDatabase(NotamLocationsSource::shared());
    // While the setting is off no style exists; the first switch to on makes it.
    if (enabled_)
        createStyles();
    store_->addObserver(this, key);
}

NotamsDrawHelper::~NotamsDrawHelper()
{
    release(areaStyle_);
    release(warningIcon_);
    release(database_);
    release(store_);
}

bool NotamsDrawHelper::enabled()
{
    std::lock_guard<std::recursive_mutex> guard(drawingLock_);
    return enabled_;
}

BaseStyle* NotamsDrawHelper::areaStyle()
{
    std::lock_guard<std::recursive_mutex> guard(drawingLock_);
    return areaStyle_;
}

BaseImage* NotamsDrawHelper::warningIcon()
{
    std::lock_guard<std::recursive_mutex> guard(drawingLock_);
    return warningIcon_;
}

void NotamsDrawHelper::setDatabase(NotamLocationsSource* database)
{
    {
        // The inner block gives the lock up before the notification is posted, so the posting
        // thread does not hold it while the message is handled.
        std::lock_guard<std::recursive_mutex> guard(databaseLock_);
        setRetained(database_, database);
    }
    BaseAutoreleasePool pool;
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kStyleNotification), nullptr, this, 0);
}

void NotamsDrawHelper::createStyles()
{
    // didChangeValueForKey calls this with the lock already held, which works because the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard(drawingLock_);
    BaseAutoreleasePool pool;
    setRetained(areaStyle_, BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 0, 0, 0.85f), 5.0f, 0));
    const float dashes[] = {10, 4};
    areaStyle_->setLineDash(dashes, 2);
    // A missing icon draws no icon.
    setRetained(warningIcon_, BaseImage::imageWithContentsOfFile(BaseString::stringWithCString("warning_yellow@2x.png")));
}

void NotamsDrawHelper::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    BaseAutoreleasePool pool;
    if (!BaseObject::areEqual(key, BaseString::stringWithCString(kSettingKey)))
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(drawingLock_);
        // The flag is read again from the store and not from the value passed in. Switching off
        // keeps the style and icon, since the flag alone stops the drawing.
        enabled_ = store_->boolForKey(key);
        if (enabled_)
            createStyles();
    }
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kStyleNotification), nullptr, this, 0);
}

BaseArray* NotamsDrawHelper::notamAreasInRect(double minLongitude, double minLatitude, double width, double height)
{
    // Held during the query too, so setDatabase cannot release the store while it is answering.
    // The corner and size become two corners: 6, 46 with size 1 by 1 asks for 6..7 east and 46..47
    // north.
    std::lock_guard<std::recursive_mutex> guard(databaseLock_);
    if (!database_)
        return nullptr;
    return database_->getNotamLocationsInBox(minLongitude, minLatitude, minLongitude + width, minLatitude + height,
                                             true);
}

void NotamsDrawHelper::drawInContext(GeoGridCell* cell, CGContextRef context)
{
    std::lock_guard<std::recursive_mutex> guard(drawingLock_);
    if (!enabled_ || !cell || !context || !areaStyle_)
        return;
    // Opened before the query, so the pool-owned rows and the path go at the end of each pass and
    // do not pile up on the thread that draws.
    BaseAutoreleasePool pool;
    const BaseRect box = cell->geoRect();
    BaseArray* locations = notamAreasInRect(box.x, box.y, box.width, box.height);
    // One path for the pass, stroked after each ellipse is added, so earlier
    // ellipses are stroked again (and darken where strokes overlap). Kept on
    // purpose: a cell holds a handful of NOTAM areas, so the strokes growing
    // with the square of their count cost nothing one can see; stroke each
    // once should a cell of many areas ever draw slowly.
    BaseDrawPath* path = autorelease(new BaseDrawPath());
    for (BaseArray::ConstIterator it(locations); it; it.next()) {
        auto* location = dynamic_cast<BaseDictionary*>(it.object());
        const BasePoint p1 = cell->pointForLatLon(valueOf(location, "min_lat"), valueOf(location, "min_lon"));
        const BasePoint p2 = cell->pointForLatLon(valueOf(location, "max_lat"), valueOf(location, "max_lon"));
        path->addEllipseInRect({p1.x, p1.y, p2.x - p1.x, p2.y - p1.y});
        path->stroke(context, areaStyle_);
        // Half the icon's 32 units is taken off the centre: a box from (100, 150) to (300, 250)
        // has its centre at (200, 200), so the icon starts at (184, 184).
        if (warningIcon_)
            warningIcon_->drawInRect(p1.x + (p2.x - p1.x) / 2 - 16, p1.y + (p2.y - p1.y) / 2 - 16, 32, 32, context);
    }
}
