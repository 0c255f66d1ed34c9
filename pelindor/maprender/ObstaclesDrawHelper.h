// ObstaclesDrawHelper: draws the obstacles of a cell on the render worker, in
// cell-image coordinates: a linear obstacle as a line with a white halo and
// round end markers, a point obstacle as its symbol, sized by the scale;
// nothing at a cell scale of 6 or below. It follows "obstaclesOnMap" and
// makes the grid collect its cells again when the setting changes.
//
// The cells' obstacle dictionaries are the cache's own: the pass expands a
// copy of each and leaves the cached item as it was loaded.
#pragma once

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"
#include "qlx/draw/BaseGeometry.h"

class BaseColor;
class BaseOperation;
class BaseUserDefaults;
class GeoGridCell;

class ObstaclesDrawHelper : public BaseObject {
public:
    // Made on first use, on the process's settings store, kept for the process.
    static ObstaclesDrawHelper* sharedHelper();

    // A helper of its own on `store` (null: the process's store).
    explicit ObstaclesDrawHelper(BaseUserDefaults* store = nullptr);
    ~ObstaclesDrawHelper() override;
    ObstaclesDrawHelper(const ObstaclesDrawHelper&) = delete;
    ObstaclesDrawHelper& operator=(const ObstaclesDrawHelper&) = delete;

    // The drawing pass; stops before the next obstacle once the render is cancelled.
    virtual void drawInContext(GeoGridCell* cell, CGContextRef context, BaseOperation* operation);
    // The line colour of a linear obstacle's type (kept for the process).
    static BaseColor* colorForType(int type);
    // A filled circle of radius `lineWidth` with a rim of twice that width at
    // each end; none for type 21.
    static void drawEndMarkers(CGContextRef context, int type, BasePoint first, BasePoint last, BaseColor* color,
                               BaseColor* haloColor, float lineWidth);
    // The line width and the symbol factor at a cell scale.
    static float lineWidthForScale(double scale) { return scale > 18 ? 3.0f : 1.5f; }
    static double symbolFactorForScale(double scale) { return scale / 25 < 1.5 ? scale / 25 : 1.5; }
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

private:
    BaseUserDefaults* store_;
};
