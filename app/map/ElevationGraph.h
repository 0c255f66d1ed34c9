#pragma once

#include <array>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"
#include "platform/ui/UIImage.h"

class ElevationManager;
class SensorsManager;

// The 3D view's profile model: the terrain from a nautical mile behind the
// aircraft to scaleValue ahead on its course, sampled through the elevation
// manager under its lock, and the outline and aircraft position of a box of
// any size. Main thread only.
class ElevationGraph : public NSObject {
public:
    static constexpr int kSamplesCount = 1024;
    static constexpr double kSubSamplesPerNauticalMile = 21;
    // The aircraft's line never comes closer to the bottom edge.
    static constexpr double kLowestAircraftLine = 3;

    // The manager is the shared one when null.
    explicit ElevationGraph(SensorsManager& sensors, ElevationManager* manager = nullptr);

    // Samples the segment around the aircraft; without a valid position the
    // last profile stays.
    void refresh();
    // Samples the segment (degrees), every call, under the manager's lock.
    void loadValuesFromLon(double longitude1, double latitude1, double longitude2, double latitude2);
    // The outline of the terrain in a box of that size, y down, standing on
    // the bottom edge, with the top at the higher of the terrain and
    // `altitude` over 0.75; an empty path without heights. The caller
    // releases it.
    CGPathRef newTerrainPathForRect(CGRect rect, double altitude) const;
    CGPathRef newTerrainPathForRect(CGRect rect) const { return newTerrainPathForRect(rect, currentElevation_); }
    // The current aircraft's side view; `position` gets where its centre goes
    // in the box (y down).
    Ref<UIImage> aircraftImageForRect(CGRect rect, CGPoint* position) const;
    // "Max <height>" and the segment's length, in the user's units.
    std::string getMaxElevation() const;
    std::string getRange() const;

    const std::array<float, kSamplesCount>& elevationValues() const noexcept { return values_; }
    double distanceInNM() const noexcept { return distanceInNM_; }
    float scaleValue() const noexcept { return scaleValue_; }
    void setScaleValue(float nauticalMiles) noexcept { scaleValue_ = nauticalMiles; }
    float maxElevation() const noexcept { return maxElevation_; }
    bool missingElevationData() const noexcept { return missingElevationData_; }
    float currentElevation() const noexcept { return currentElevation_; }

private:
    double top(double altitude) const;

    SensorsManager& sensors_;
    ElevationManager* em_;
    std::array<float, kSamplesCount> values_ {};
    double distanceInNM_ = 0;
    float scaleValue_ = 9.0f;
    float maxElevation_ = -1.0f;
    bool missingElevationData_ = false;
    float currentElevation_ = 0;
};
