// AirspacesManager: turns decoded airspace outlines (the drawing records of
// ZoneDrawingRecords) into paths in its projection and strokes them with the
// styles of AirspacesStyle: the inner band (or a fill) and the outline. It
// owns its styles and its label card cache, and reads outlines from an
// airspace cache (the shared one unless given).
//
// Everything that sets or uses the drawer's projection runs under
// drawingLock(), one process-wide recursive mutex that the style rebuild
// takes as well.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BasePoint.h"
#include "qlx/draw/BaseGeometry.h"

class AirspacesCache;
class AirspacesLabelsRasterFactory;
class AirspacesStyle;
class BaseArray;
class BaseBuffer;
class BaseDrawPath;
class BasePolygon;
class BaseStyle;

class AirspacesManager : public BaseObject {
public:
    // Airspaces whose path comes within this many points of the drawing are
    // drawn.
    static constexpr double kClipMargin = 10.0;

    static std::recursive_mutex& drawingLock();

    // Null takes the shared airspace cache, when the drawer first needs it.
    explicit AirspacesManager(AirspacesCache* cache);
    ~AirspacesManager() override;
    AirspacesManager(const AirspacesManager&) = delete;

    AirspacesCache* airspaceCache();
    AirspacesStyle* style() const { return style_; }
    AirspacesLabelsRasterFactory* labelRasterCache() const { return labels_; }
    // Lets the settings store go of the styles and the card cache.
    void stopObservingSettings();

    // The base projection: scale in points per minute of arc.
    void setProjection(double originX, double originY, double referenceLatitude, double referenceLongitude,
                       double scale);
    void setClipRect(const BaseRect& rect) { clip_ = rect; }
    BaseRect clipRect() const { return clip_; }
    double scale() const { return scale_; }
    virtual BasePoint projectPoint(double latitude, double longitude);

    // A new pool-owned path of the records in the current projection.
    BaseDrawPath* pathForZone(const BaseBuffer* polygon);
    // A new pool-owned polygon of the line-to points (longitude, latitude),
    // closed.
    static BasePolygon* polygonForZone(const BaseBuffer* polygon);
    // Draws one airspace; nothing for a class below 1 or without a style, or
    // a path that misses the clip rectangle.
    void drawAirspace(const BaseBuffer* polygon, int zoneClass, int lowerLimit, CGContextRef context);
    // A new pool-owned array of the label cards that exist for the cache's
    // filtered airspaces; empty while labels are off (without asking the
    // cache).
    virtual BaseArray* labelRasters();

    // The path of packed drawing records: points projected by `project`,
    // radii in metres times `pointsPerMetre`. An arc or circle whose numbers
    // are not finite adds nothing; the current subpath is closed at the end.
    using Projector = BasePoint (*)(void* context, double latitude, double longitude);
    static void appendRecords(BaseDrawPath* path, const void* bytes, std::size_t length, Projector project,
                              void* projectContext, float pointsPerMetre);

protected:
    // The drawing form of a shading style: no antialiasing and round joins,
    // on a copy kept per shared style (the shared one is left as it is).
    BaseStyle* drawingShadingStyle(BaseStyle* shading);

private:
    BaseRect clip_ {0, 0, 0, 0};
    double originX_ = 0, originY_ = 0, referenceLatitude_ = 0, referenceLongitude_ = 0;
    double scale_ = 1;
    AirspacesStyle* style_;
    AirspacesLabelsRasterFactory* labels_;
    // Retained; null for the shared cache.
    AirspacesCache* const cache_;
    // Shared shading style (retained, so its address is not reused) and
    // its drawing copy; used under the drawing lock.
    std::vector<std::pair<BaseStyle*, BaseStyle*>> shadingCopies_;
};
