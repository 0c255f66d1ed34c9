// NotamsDrawHelper: draws the NOTAM areas of a cell on the render worker, in
// cell-image coordinates: the ellipse inscribed in each NOTAM location's box,
// dashed red, with a warning icon at its centre. It follows "notamsOnMap" and
// makes the grid drop every cell when the setting or the store changes.
//
// Locks: the drawing lock (flag, style, icon, each pass) before the database
// lock (the store reference and each query), never the other way round.
#pragma once

#include <mutex>

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"

class BaseImage;
class BaseArray;
class BaseStyle;
class BaseUserDefaults;
class GeoGridCell;
class NotamLocationsSource;

class NotamsDrawHelper : public BaseObject {
public:

    // The shared helper exists only once made; null before.
    static NotamsDrawHelper* sharedHelper();
    // Makes the shared helper on the settings store of the process (main thread).
    static void createSharedHelper();

    // A helper of its own on `store` (null: the process's store), taking the
    // registered NOTAM store.
    explicit NotamsDrawHelper(BaseUserDefaults* store = nullptr);
    ~NotamsDrawHelper() override;
    NotamsDrawHelper(const NotamsDrawHelper&) = delete;
    NotamsDrawHelper& operator=(const NotamsDrawHelper&) = delete;

    // The drawing pass: nothing while the setting is off; it ignores the
    // render's cancellation.
    virtual void drawInContext(GeoGridCell* cell, CGContextRef context);
    // The locations overlapping the box (degrees), valid soon; pool-owned,
    // null without a store.
    BaseArray* notamAreasInRect(double minLongitude, double minLatitude, double width, double height);
    // Takes the store (retained; null for none) and makes the grid drop its cells.
    void setDatabase(NotamLocationsSource* database);
    // Makes the area style and the warning icon again.
    void createStyles();
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

    bool enabled();
    BaseStyle* areaStyle();
    BaseImage* warningIcon();

private:
    BaseUserDefaults* store_;
    bool enabled_ = false;
    BaseStyle* areaStyle_ = nullptr;
    BaseImage* warningIcon_ = nullptr;
    std::recursive_mutex drawingLock_;
    std::recursive_mutex databaseLock_;
    NotamLocationsSource* database_ = nullptr;
};
