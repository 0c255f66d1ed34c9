// ZoneOutlineGeometry: the area a zone's drawing records enclose, as a
// polygon of corner points in which arcs and circles are sampled along
// their curve, so that area tests see a circular FIR or a rounded edge, not
// only the line points.
//
// Longitudes run on without a jump across ±180°: each point is taken within
// 180° of the one before it, so an outline across the meridian reaches
// beyond 180 (or below -180) instead of wrapping round the world.
#pragma once

#include <vector>

#include "pelindor/aerodata/ZoneDrawingRecords.h"

class BasePolygon;

class ZoneOutlineGeometry {
public:
    // Largest bearing step between two samples of an arc or circle.
    static constexpr double kSampleStepDegrees = 5.0;

    // Signed sweep of an arc, degrees: clockwise positive, counter-clockwise
    // negative. Equal bearings sweep nothing clockwise and a whole turn
    // counter-clockwise.
    static double arcSweep(double startBearing, double endBearing, bool clockwise);
    // The outlines of the records as a new pool-owned polygon: a move-to, a
    // circle and the first point after a circle begin an outline; an arc
    // adds its start, its samples and its end after the points before it.
    // A circle of no radius, and the records' empty list, add nothing.
    static BasePolygon* densifiedPolygon(const std::vector<ZoneDrawingRecord>& records);
};
