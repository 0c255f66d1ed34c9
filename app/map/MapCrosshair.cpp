/*
 * Runs the crosshair mode of a map view: a coordinate read-out laid over the map's parent, and the
 * two lines drawn across the map. The read-out is built once and then only added to and taken from
 * the parent. Its text changes only through updateCoordinates, so that has to be called again once
 * the map has moved.
 */
#include "app/map/MapCrosshair.h"

#include "app/map/GPSView.h"
#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UILabel.h"

namespace {

Ref<UILabel> readOutLabel(CGRect frame)
{
    auto label = makeRef<UILabel>(frame);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignmentCenter);
    return label;
}

}  // namespace

MapCrosshair::MapCrosshair(GPSView& map)
    : map_(map), coordinatesView_(makeRef<UIView>(CGRectMake(0, 0, 320, 45))),
      longitudeLabel_(readOutLabel(CGRectMake(0, 0, 160, 45))),
      latitudeLabel_(readOutLabel(CGRectMake(160, 0, 160, 45)))
{
    coordinatesView_->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.7));
    coordinatesView_->addSubview(latitudeLabel_);
    coordinatesView_->addSubview(longitudeLabel_);
}

// The read-out sits in the map's parent, which may outlive this object.
MapCrosshair::~MapCrosshair() { coordinatesView_->removeFromSuperview(); }

void MapCrosshair::enable()
{
    on_ = true;
    coordinatesView_->setFrame(CGRectMake(0, 0, 320, 45));
    // Filled before it is added; without sensors the labels keep their earlier text.
    updateCoordinates();
    if (UIView* parent = map_.superview())
        parent->addSubview(coordinatesView_);
}

void MapCrosshair::disable()
{
    on_ = false;
    coordinatesView_->removeFromSuperview();
}

void MapCrosshair::updateCoordinates()
{
    const SensorsManager* sensors = map_.sensors();
    if (!sensors)
        return;
    longitudeLabel_->setText(nsString(sensors->formattedCoordinates(map_.currentPanLongitude(), true)));
    latitudeLabel_->setText(nsString(sensors->formattedCoordinates(map_.currentPanLatitude(), false)));
}

void MapCrosshair::setArbitraryWaypoint()
{
    // Taken from the centre before anything is cleared. The new target is set last, so that
    // clearing the old one can't remove it.
    Ref<NSDictionary> waypoint = map_.makeTempWaypointAtLon(map_.currentPanLongitude(), map_.currentPanLatitude());
    disable();
    map_._clearAll();
    map_.setWaypoint(waypoint);
}

void MapCrosshair::drawGuides(CGContextRef context, CGSize size)
{
    CGContextSaveGState(context);
    CGContextSetRGBStrokeColor(context, 0, 0, 1, 1);
    CGContextSetLineWidth(context, 2);
    // In a view of 320 by 400 the lines run from (160, 5) to (160, 395) and from (5, 200) to (315,
    // 200).
    CGContextMoveToPoint(context, size.width / 2, 5);
    CGContextAddLineToPoint(context, size.width / 2, size.height - 5);
    CGContextMoveToPoint(context, 5, size.height / 2);
    CGContextAddLineToPoint(context, size.width - 5, size.height / 2);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}
