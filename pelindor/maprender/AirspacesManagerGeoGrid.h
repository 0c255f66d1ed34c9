// AirspacesManagerGeoGrid: draws the airspaces of a grid cell, builds an
// airspace's outline in a cell's pixel space and hands out the label rasters
// of the airspaces. The renderer calls it as below; the outlines, fills and
// labels come with the airspace drawing itself, until then it draws nothing,
// builds no outline and has no labels.
//
// Everything here runs under drawingLock(), one process-wide recursive
// mutex, because the drawer keeps the current cell and context in its own
// fields.
#pragma once

#include <mutex>

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseDrawPath;
class BaseOperation;
class GeoGridCell;

class AirspacesManagerGeoGrid : public BaseObject {
public:
    static std::recursive_mutex& drawingLock();

    // Draws the cell's airspaces into its image context (worker thread).
    virtual void drawInCell(GeoGridCell* cell, CGContextRef context, BaseOperation* operation);
    // The outline of one airspace item in the cell's pixel space, pool-owned;
    // null when it has none.
    virtual BaseDrawPath* pathForAirspace(BaseDictionary* airspace, GeoGridCell* cell, CGContextRef context);
    // A new pool-owned array of the ToponymImage label rasters that exist.
    virtual BaseArray* labelRasters();
};
