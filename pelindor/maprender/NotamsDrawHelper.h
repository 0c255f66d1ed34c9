// NotamsDrawHelper: draws the NOTAM areas of a cell on the render worker, in cell-image
// coordinates, reading the cell only through its rectangles, scale, item
// lists and point mapping, and stopping between items once the render is
// cancelled. The symbols come with the map's draw helpers; until then it
// draws nothing.
#pragma once

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"

class BaseOperation;
class GeoGridCell;

class NotamsDrawHelper : public BaseObject {
public:
    // The shared helper exists only once made; null before.
    static NotamsDrawHelper* sharedHelper();
    static void createSharedHelper();
    virtual void drawInContext(GeoGridCell* cell, CGContextRef context);
};
