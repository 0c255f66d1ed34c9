// The outline of an imported airspace: the elements its grammar read turned
// into drawing records, and the box those records cover.
#pragma once

#include <vector>

#include "pelindor/aerodata/AirspaceItem.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"

class AirspaceOutline {
public:
    struct Box {
        double minLon, minLat, maxLon, maxLat;
    };

    // The first record is a move-to when the outline starts with a point,
    // later points are line-tos. Arcs keep their centre and direction, with
    // whole degrees and metres; an arc by end points takes the mean distance
    // from its centre to the two points as radius and the bearings to them
    // as angles. Circles have their radius in metres.
    static std::vector<ZoneDrawingRecord> coalescePolygon(const std::vector<OutlineElement>& elements);

    // The smallest and largest longitude and latitude the outline reaches:
    // its points; for arcs the start, the end, every bearing where the arc is
    // furthest north, south, east or west, and a point every 5° between; for
    // circles those extremes. An outline across ±180° gets a box split there
    // (minLon > maxLon); an outline with no record gets the inverted box
    // of nothing (minLon 180, minLat 90, maxLon -180, maxLat -90).
    static Box findBoundingBox(const std::vector<ZoneDrawingRecord>& records);

    // The signed sweep from start to end bearing: positive clockwise,
    // negative counter-clockwise; equal bearings sweep 0 clockwise and -360
    // counter-clockwise.
    static float arcSweepAngle(float start, float end, bool clockwise);
};
