// RunwayIdentifierLabel: a square picture of an aerodrome's runways, each a
// bar in its true direction (the low number's heading plus the magnetic
// declination) with its two numbers at the ends, coloured by surface. A
// waypoint without a runway that can be drawn gives no label.
#pragma once

#include "qlx/draw/BaseImage.h"

class BaseArray;
class BaseColor;
class BaseDictionary;

// One record per runway: of the records naming the same two numbers in
// either order, the one of the smallest "sfc_ty"; fewer than two records
// come back as they are. Pool-owned.
BaseArray* coalesceRunways(BaseArray* runways);

class RunwayIdentifierLabel : public BaseImage {
public:
    static constexpr double kPictureSize = 256.0;

    // The picture of the waypoint's runways at the declination of its
    // position now, pool-owned; null when no runway can be drawn.
    static RunwayIdentifierLabel* labelForWaypoint(BaseDictionary* waypoint);

    // At the given declination (degrees east; not a number counts as 0).
    RunwayIdentifierLabel(BaseDictionary* waypoint, double declination);
    RunwayIdentifierLabel(const RunwayIdentifierLabel&) = delete;
    RunwayIdentifierLabel& operator=(const RunwayIdentifierLabel&) = delete;

    bool isReady() const { return ready_; }
    double declination() const { return declination_; }

    // The bar's angle: the integer part of low number × 10 + declination
    // (not a number counts as 0).
    static int runwayAngle(int lowNumber, double declination);
    // The bar colour of a surface type, and whether it has a dashed centre line.
    static BaseColor* surfaceColor(int surface);
    static bool hasCentreLine(int surface) { return surface == 1 || surface == 2; }

private:
    void drawRunway(BaseDictionary* runway);

    bool ready_ = false;
    double size_ = kPictureSize;
    double declination_ = 0;
};
