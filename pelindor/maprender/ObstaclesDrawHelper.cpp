#include "pelindor/maprender/ObstaclesDrawHelper.h"

#include "pelindor/aerodata/ObstaclesLoader.h"
#include "pelindor/aerodata/ObstaclesSymbols.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/operation/BaseOperation.h"

namespace {

constexpr const char* kSettingKey = "obstaclesOnMap";
constexpr int kNoEndMarkersType = 21;

bool cancelled(const BaseOperation* operation)
{
    return operation && (operation->isCancelRequested() || operation->isCancelled());
}

BasePoint pointOf(GeoGridCell* cell, BaseObject* point)
{
    auto* dictionary = dynamic_cast<BaseDictionary*>(point);
    return cell->pointForLatLon(BaseDictionary::doubleForCStringKey(dictionary, "lat", 0),
                                BaseDictionary::doubleForCStringKey(dictionary, "lon", 0));
}

void drawLine(GeoGridCell* cell, CGContextRef context, BaseArray* points, int type, float width)
{
    BaseColor* color = ObstaclesDrawHelper::colorForType(type);
    BaseDrawPath* path = BaseObject::autorelease(new BaseDrawPath());
    BasePoint first {}, last {};
    for (BaseArray::ConstIterator it(points); it; it.next()) {
        last = pointOf(cell, it.object());
        if (it.index() == 0) {
            first = last;
            path->moveTo(last.x, last.y);
        } else {
            path->lineTo(last.x, last.y);
        }
    }
    path->stroke(context, BaseStyle::styleWithColor(BaseColor::whiteColor(), 3 * width, 0));
    path->stroke(context, BaseStyle::styleWithColor(color, width, 0));
    ObstaclesDrawHelper::drawEndMarkers(context, type, first, last, color, BaseColor::whiteColor(), width);
}

void drawSymbol(GeoGridCell* cell, CGContextRef context, BaseDictionary* obstacle, BaseObject* point, double factor)
{
    BaseImage* image = ObstaclesSymbols::sharedSymbols()->imageForObstacle(obstacle);
    if (!image)
        return;
    const BasePoint at = pointOf(cell, point);
    const double width = factor * image->width() / 3, height = factor * image->height() / 3;
    // Points nearer the origin than one drawn size still reach into the cell.
    if (at.x + width > 0 && at.y + height > 0)
        image->drawInRect(at.x - width / 2, at.y - height / 2, width, height, context);
}

} // namespace

ObstaclesDrawHelper* ObstaclesDrawHelper::sharedHelper()
{
    // Kept for the process: the worker draws through it until the end.
    static ObstaclesDrawHelper* const shared = new ObstaclesDrawHelper();
    return shared;
}

ObstaclesDrawHelper::ObstaclesDrawHelper(BaseUserDefaults* store)
    : store_(retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
{
    BaseAutoreleasePool pool;
    store_->addObserver(this, BaseString::stringWithCString(kSettingKey));
}

ObstaclesDrawHelper::~ObstaclesDrawHelper() { release(store_); }

BaseColor* ObstaclesDrawHelper::colorForType(int type)
{
    static BaseColor* const power = new BaseColor(0, 0.55f * 255, 255, 255);
    static BaseColor* const cable = new BaseColor(0, 255, 255, 255);
    static BaseColor* const other = new BaseColor(0.8f * 255, 0, 0.2f * 255, 255);
    return type == 21 ? power : type == 31 ? cable : other;
}

void ObstaclesDrawHelper::drawEndMarkers(CGContextRef context, int type, BasePoint first, BasePoint last,
                                         BaseColor* color, BaseColor* haloColor, float lineWidth)
{
    if (type == kNoEndMarkersType)
        return;
    BaseAutoreleasePool pool;
    for (const BasePoint& end : {first, last}) {
        BaseDrawPath* circle = autorelease(new BaseDrawPath());
        circle->addCircle(end.x, end.y, lineWidth);
        circle->stroke(context, BaseStyle::styleWithColor(haloColor, 2 * lineWidth, 0));
        circle->fill(context, BaseStyle::styleWithColor(color, lineWidth, 0));
    }
}

void ObstaclesDrawHelper::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    BaseAutoreleasePool pool;
    if (BaseObject::areEqual(key, BaseString::stringWithCString(kSettingKey)))
        BaseEventLoop::mainLoop()->postMessage(
            BaseString::stringWithCString("OBSTACLES_CACHE_DID_UPDATE_NOTIFICATION"), nullptr, this, 0);
}

void ObstaclesDrawHelper::drawInContext(GeoGridCell* cell, CGContextRef context, BaseOperation* operation)
{
    const double scale = cell ? cell->scale() : 0;
    if (!context || !(scale > 6))
        return;
    const float width = lineWidthForScale(scale);
    const double factor = symbolFactorForScale(scale);
    for (BaseArray::ConstIterator it(cell->obstacles()); it && !cancelled(operation); it.next()) {
        auto* cached = dynamic_cast<BaseDictionary*>(it.object());
        if (!cached)
            continue;
        BaseAutoreleasePool pool;
        // The cache's item stays as loaded: other cells and threads read it.
        BaseDictionary* obstacle = autorelease(cached->copy(0));
        ObstaclesLoader::expandInfo(obstacle);
        auto* points = dynamic_cast<BaseArray*>(obstacle->objectForCStringKey("poly"));
        const uint32_t count = points ? points->count() : 0;
        if (count >= 2)
            drawLine(cell, context, points, obstacle->intForCStringKey("type", 0), width);
        else if (count == 1)
            drawSymbol(cell, context, obstacle, points->objectAtIndex(0), factor);
    }
}
