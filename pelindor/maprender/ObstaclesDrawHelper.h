// ObstaclesDrawHelper: draws the obstacles of a cell on the render worker, in cell-image
// coordinates, reading the cell only through its rectangles, scale, item
// lists and point mapping, and stopping between items once the render is
// cancelled. The symbols come with the map's draw helpers; until then it
// draws nothing.
#pragma once

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"

class BaseOperation;
class GeoGridCell;

class ObstaclesDrawHelper : public BaseObject {
public:
    // Made on first use.
    static ObstaclesDrawHelper* sharedHelper();
    virtual void drawInContext(GeoGridCell* cell, CGContextRef context, BaseOperation* operation);
};
