#include "app/map/GeoGridCellCocoa.h"

#include <cmath>

#include "kit/ui/PLDLayer.h"
#include "pelindor/maprender/GeoGridManager.h"
#include "pelindor/maprender/GeoGridSources.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/draw/BaseImage.h"

namespace {

CGRect cgRectFromBaseRect(const BaseRect& rect)
{
    return CGRectMake(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                      static_cast<float>(rect.height));
}

}  // namespace

GeoGridCellCocoa::GeoGridCellCocoa(BaseString* key, GeoGridManager* grid)
    : GeoGridCell(key, grid), layer_(CALayer::layer()), declination_(MagneticDeclination::sharedDeclination())
{
    layer_->setFrame(CGRectMake(0, 0, 512, 512));
    layer_->setAnchorPoint(CGPointMake(0, 0));
    layer_->setPosition(CGPointMake(0, 0));
    layer_->setContentsScale(UIScreen::mainScreen()->scale());
    layer_->setActions(PLDLayer::nullActions());
}

GeoGridCellCocoa::~GeoGridCellCocoa() { removeLayer(); }

const char* GeoGridCellCocoa::className() const { return "GeoGridCellCocoa"; }

void GeoGridCellCocoa::removeLayer()
{
    std::lock_guard<std::recursive_mutex> guard(cellLock());
    if (!layer_)
        return;
    layer_->removeFromSuperlayer();
    layer_ = nullptr;
}

void GeoGridCellCocoa::cancel()
{
    std::lock_guard<std::recursive_mutex> guard(cellLock());
    GeoGridCell::cancel();
    removeLayer();
}

void GeoGridCellCocoa::setPixelRect(double x, double y, double width, double height)
{
    GeoGridCell::setPixelRect(x, y, width, height);
    if (layer_)
        layer_->setFrame(cgRectFromBaseRect(pixelRect()));
}

float GeoGridCellCocoa::runwayAngle(int orientation, double declination)
{
    int angle = orientation + (std::isfinite(declination) ? static_cast<int>(declination) : 0);
    if (angle <= 9)
        angle += 180;
    else if (angle > 190)
        angle -= 180;
    return static_cast<float>(angle);
}

void GeoGridCellCocoa::collectItems(BaseOperation*)
{
    BaseAutoreleasePool pool;
    GeoGridSources* sources = grid()->sources();
    BaseArray* airspaceItems = sources->copyFilteredAirspaceItems();
    BaseArray* waypointItems = sources->copyWaypointItems();
    const BaseRect r16 = expandedGeoRect(16);
    if (waypointItems) {
        BaseArray* taken = BaseObject::autorelease(new BaseArray());
        for (BaseArray::ConstIterator it(waypointItems); it; it.next()) {
            auto* waypoint = dynamic_cast<BaseDictionary*>(it.object());
            if (!waypoint || waypoint->intForCStringKey("waypoint_type", 0) >= 29
                || !containsPointSinglePrecision(r16, waypoint->doubleForCStringKey("waypoint_longitude", 0),
                                                 waypoint->doubleForCStringKey("waypoint_latitude", 0)))
                continue;
            // The cache's dictionaries are shared: the direction goes on a copy.
            BaseDictionary* copy = BaseObject::autorelease(waypoint->copy(1));
            const int orientation = copy->intForCStringKey("main_runway_orientation", 0);
            if (copy->intForCStringKey("waypoint_type", 0) == 1 && !copy->objectForCStringKey("runwayAngle")
                && orientation >= 1) {
                const double declination = declination_->declinationAtLon(copy->doubleForCStringKey("waypoint_longitude", 0),
                                                                          copy->doubleForCStringKey("waypoint_latitude", 0));
                copy->setDoubleForCStringKey(runwayAngle(orientation, declination), "runwayAngle", 1);
            }
            taken->addObject(copy);
        }
        setWaypoints(taken);
    }
    collectAirspaces(airspaceItems, nullptr);
    collectObstacles();
}

void GeoGridCellCocoa::publish()
{
    std::lock_guard<std::recursive_mutex> guard(cellLock());
    BaseImage* cellImage = image();
    if (!layer_ || !cellImage)
        return;
    Ref<UIImage> contents = UIImage::imageWithCGImage(cellImage->cgImage());
    NSRunLoop::performOnMainThread([layer = layer_, contents] { layer->setContents(contents); }, false);
}
