/*
 * Turns a position and course into a terrain profile and the geometry to draw it. refresh() works
 * out both ends of the segment and passes them to loadValuesFromLon(), which fills the sample
 * array, the highest value, the length and the missing-data flag under the elevation lock. The
 * path, image and text methods only read those results, so they describe the latest load.
 */
#include "app/map/ElevationGraph.h"

#include <algorithm>
#include <cmath>

#include "app/map/BitmapSet.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsManager.h"
#include "app/terrain/ElevationManager.h"

namespace {

constexpr double kMetresPerNauticalMile = 1852.0;
// Heights below this are none (the manager answers -999999).
constexpr float kMissing = -9999.0f;
// The profile's top lies this much above the highest of terrain and aircraft.
constexpr double kHeadroom = 0.75;
// How far the outline runs on past the right edge, so its stroke leaves the box.
constexpr double kOutlineOverrun = 15;

}  // namespace

ElevationGraph::ElevationGraph(SensorsManager& sensors, ElevationManager* manager)
    : sensors_(sensors), em_(manager ? manager : ElevationManager::sharedManager())
{
}

void ElevationGraph::refresh()
{
    const SensorsSnapshot now = sensors_.snapshot();
    // Returning before anything is written keeps the altitude as well as the samples, so the
    // aircraft and the terrain still belong together.
    if (!now.isLocationValid)
        return;
    currentElevation_ = static_cast<float>(sensors_.altitude());
    // Course 350 gives 530 and wraps to 170. The cast is there because % works on integers only.
    const double back = static_cast<int>(now.trueCourse + 180) % 360;
    double startLongitude = 0, startLatitude = 0, endLongitude = 0, endLatitude = 0;
    SensorsGeodesy::longitude(startLongitude, startLatitude, kMetresPerNauticalMile, back, now.longitude, now.latitude);
    SensorsGeodesy::longitude(endLongitude, endLatitude, scaleValue_ * kMetresPerNauticalMile, now.trueCourse,
                              now.longitude, now.latitude);
    loadValuesFromLon(startLongitude, startLatitude, endLongitude, endLatitude);
}

void ElevationGraph::loadValuesFromLon(double longitude1, double latitude1, double longitude2, double latitude2)
{
    // Held for the whole sampling run so that the heights come from one state of the packages. It
    // is released by hand at the end, so a return added in between would leave it locked.
    Ref<NSLock> lock = em_->elevationLock();
    lock->lock();
    maxElevation_ = -1.0f;
    missingElevationData_ = false;
    distanceInNM_ = std::clamp(
        SensorsGeodesy::calcDistanceInMetersFromLon(longitude1, latitude1, longitude2, latitude2) / kMetresPerNauticalMile,
        1.0, 500.0);
    // The lower bound gives each value at least one sample: 10 nautical miles make 210
    // sub-samples, raised to 1024, one per value.
    const unsigned count = std::max(static_cast<unsigned>(distanceInNM_ * kSubSamplesPerNauticalMile),
                                    static_cast<unsigned>(kSamplesCount));
    const unsigned perValue = count / kSamplesCount;
    const double step = 1.0 / count;
    const SensorsGeodesy::Point from {static_cast<float>(longitude1), static_cast<float>(latitude1)};
    const SensorsGeodesy::Point to {static_cast<float>(longitude2), static_cast<float>(latitude2)};
    double fraction = 0;
    for (float& value : values_) {
        // Starting from 0 means that missing heights and ground below sea level both count as 0;
        // the flag tells missing data apart.
        float highest = 0;
        for (unsigned i = 0; i < perValue; ++i, fraction += step) {
            const SensorsGeodesy::Point p = SensorsGeodesy::calcGreatCircleFrom(from, to, fraction);
            const float height = em_->getElevationAtLon(p.x, p.y);
            if (height < kMissing)
                missingElevationData_ = true;
            else
                highest = std::max(highest, height);
        }
        value = highest;
        maxElevation_ = std::max(maxElevation_, highest);
    }
    lock->unlock();
}

// With terrain at 1500 and the aircraft at 1200 the top is 2000, so the higher of the two reaches
// three quarters of the box.
double ElevationGraph::top(double altitude) const { return std::max<double>(maxElevation_, altitude) / kHeadroom; }

CGPathRef ElevationGraph::newTerrainPathForRect(CGRect rect, double altitude) const
{
    CGMutablePathRef path = CGPathCreateMutable();
    const double t = top(altitude);
    // Guards the divisions by t below; the length is 0 until the first load.
    if (t <= 0 || distanceInNM_ <= 0)
        return path;
    const double w = rect.size.width, h = rect.size.height;
    CGPathMoveToPoint(path, nullptr, 0, h);
    for (int i = 0; i < kSamplesCount; ++i)
        CGPathAddLineToPoint(path, nullptr, i * w / kSamplesCount, h - values_[i] * h / t);
    // The last sample sits one step short of the right edge, so its height is carried on past it.
    CGPathAddLineToPoint(path, nullptr, w + kOutlineOverrun, h - values_.back() * h / t);
    CGPathAddLineToPoint(path, nullptr, w, h);
    CGPathCloseSubpath(path);
    return path;
}

Ref<UIImage> ElevationGraph::aircraftImageForRect(CGRect rect, CGPoint* position) const
{
    const double w = rect.size.width, h = rect.size.height;
    const double t = top(currentElevation_);
    // In a box 200 high, an aircraft at 3000 above lower terrain has its top at 4000 and lands at
    // y 50; at altitude 0 the limit below lifts it from 200 to 197.
    const double y = t != 0 ? h - currentElevation_ * h / t : 0;
    if (position)
        *position = CGPointMake(w / (distanceInNM_ + 1), std::min(y, h - kLowestAircraftLine));
    return BitmapSet::sharedSet()->getSideViewImage();
}

std::string ElevationGraph::getMaxElevation() const { return "Max " + sensors_.formattedAltitude(maxElevation_); }

std::string ElevationGraph::getRange() const { return sensors_.formattedDistance(distanceInNM_ * kMetresPerNauticalMile); }
