#pragma once

#include "qlx/core/BaseObject.h"
#include "qlx/core/BasePoint.h"

class BaseString;
class BaseUserDefaults;
class CoordinatesManager;

// Distances, bearings and great-circle points on a sphere, and the user's
// display units for speed, distance and height, which follow the settings
// "units" and "heightUnit". Angles are degrees (bearings clockwise from true
// north), distances metres; points are (longitude, latitude), x first.
class GeoUtilities : public BaseObject {
public:
    // The radius of the sphere of the distances, metres.
    static constexpr double kEarthRadius = 6372797.560856;

    static GeoUtilities* sharedInstance();

    // Reads the units of `store` (the shared settings store when null) and
    // follows their changes; holds `coordinatesManager` (the shared one when null).
    explicit GeoUtilities(BaseUserDefaults* store = nullptr, CoordinatesManager* coordinatesManager = nullptr);
    ~GeoUtilities() override;
    const char* className() const override;
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

    double speedFactor() const { return speedFactor_; }
    BaseString* speedUnitText() const { return speedUnitText_; }
    double heightFactor() const { return heightFactor_; }
    BaseString* heightUnitText() const { return heightUnitText_; }
    double metersPerDistanceUnit() const { return metersPerDistanceUnit_; }
    BaseString* distanceUnitText() const { return distanceUnitText_; }
    int coordinateMode() const { return coordinateMode_; }
    CoordinatesManager* coordinatesManager() const { return coordinatesManager_; }

    // "n/a" for a negative distance; else one decimal in the distance unit,
    // followed by a blank and the unit when withUnit is 1. Pool-owned.
    BaseString* formattedDistance(double metres, int withUnit) const;
    // Whole height units, followed by a blank and the unit when withUnit is 1. Pool-owned.
    BaseString* formattedHeight(double metres, int withUnit) const;

    // Haversine distance on the sphere.
    static double distanceBetween(double lat1, double lon1, double lat2, double lon2);
    // Initial true bearing from the first point to the second, in [0, 360).
    static double bearingBetween(double lat1, double lon1, double lat2, double lon2);
    // The point at fraction f of the great-circle arc (f may lie outside 0..1);
    // identical points give that point for every f.
    static BasePoint intermediatePoint(double lon1, double lat1, double lon2, double lat2, double f);
    // The point reached along the great circle, on the sphere of the start's
    // meridian radius of curvature.
    static BasePoint destinationPoint(double distance, double bearing, double lon, double lat);
    // Degrees in [0, 180] for inputs in [0, 360).
    static double angleDifference(double a, double b);
    // Equirectangular projection around `reference`, `scale` view points per minute of arc.
    static BasePoint projectToView(BasePoint point, double scale, BasePoint reference, BasePoint origin);
    // "-:-" below one second, else "HH:MM".
    static BaseString* formatHoursMinutes(int seconds);

private:
    static GeoUtilities* createShared();
    void readUnits();

    double speedFactor_ = 0;
    BaseString* speedUnitText_ = nullptr;
    double heightFactor_ = 0;
    BaseString* heightUnitText_ = nullptr;
    double metersPerDistanceUnit_ = 0;
    BaseString* distanceUnitText_ = nullptr;
    int coordinateMode_ = 0;
    CoordinatesManager* coordinatesManager_ = nullptr;
    BaseUserDefaults* store_ = nullptr;
};
