#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

class CALayer;
class GPSView;

// What the map view's drawn layers show: the route layer (the route's legs
// and points, the target leg with its labels and marks, course line, track
// vector, extended runway, the aircraft), the overlay layer (terrain warning image, flown track, waypoint
// identifiers, weather stations) and the scale layer (the scale bar). The
// route and overlay layers are drawn north-up in their own points, y down,
// the map centre at the middle; the view turns and stretches them. Main
// thread only; the view owns it.
class GPSViewOverlay {
public:
    explicit GPSViewOverlay(GPSView& view);

    // The per-layer dispatch: the given context is the current one meanwhile.
    void myDrawLayer(CALayer* layer, CGContextRef context);

    void drawFlightPlan();
    void drawPlane();
    void drawFlightPath();
    void drawScale();
    void drawNearbyWaypointsOptimized();
    void drawWeatherStations();
    void drawTopos(const NSArray* waypoints, UIColor* color);
    void makeOffsetForPointsOfType(int type);
    void drawWaypointsInArray(NSArray* waypoints);
    // Strokes the great circle in ten straight pieces with the current paint.
    void drawGreatCircleFromLon(double lon1, double lat1, double lon2, double lat2);

    // The longitude brought within 180 degrees of the reference.
    static double normalizeLongitude(double reference, double longitude);
    // The start and the ten points of the great circle placed about the map
    // centre (the pieces' ends); a point whose distances are not numbers is
    // left out.
    std::vector<CGPoint> greatCirclePoints(double lon1, double lat1, double lon2, double lat2) const;
    // A position placed by its distances east-west and north-south of the map centre.
    bool placeFromCentre(double longitude, double latitude, CGPoint& point) const;
    // The centre mapping: the position in the layer's points.
    CGPoint pointForLon(double longitude, double latitude) const;
    // The area mapping; false where the position is not drawn.
    bool areaPointForLon(double longitude, double latitude, CGPoint& point) const;

    // One tick of the scale bar: its x in the bar and the value shown.
    struct ScaleTick {
        double x;
        std::string text;
    };
    // The ticks for a scale (points per nautical mile) and a distance unit
    // of `distanceFactor` metres.
    static std::vector<ScaleTick> scaleBarTicks(double scale, double distanceFactor);
    // The opacity of the flown track's point `index` of `count`, oldest first.
    static double flightPathAlpha(std::size_t index, std::size_t count);
    // Which time marks the track vector carries at a ground speed (m/s) and scale.
    struct TimeMarks {
        bool ten = false, five = false, two = false;
    };
    static TimeMarks timeMarks(double groundspeed, double scale);
    // Whether a leg of that length (metres) is long enough on screen for its label.
    static bool showsLegLabel(double legMetres, double scale);
    // "m:ss" of a time to go in seconds.
    static std::string eetText(double seconds);
    // "hh:mm" of a time in UTC.
    static std::string etaText(double secondsSince1970);

    // The scale bar's picture as last made (nil before the first).
    UIImage* scaleImage() const noexcept { return scaleImage_.get(); }
    double scaleImageCurrentScale() const noexcept { return scaleImageCurrentScale_; }
    float currentMapAngle() const noexcept { return currentMapAngle_; }
    int minWeight() const noexcept { return minWeight_; }
    CGPoint topoOffset() const noexcept { return topoOffset_; }
    NSArray* directToPoints() const noexcept { return directToPoints_.get(); }
    // The leg changed: its end points are made again when next drawn.
    void resetDirectToPoints() { directToPoints_ = nullptr; }
    // An empty list keeps the route drawing from making the ends again.
    void setDirectToPoints(Ref<NSArray> points) { directToPoints_ = std::move(points); }

    static constexpr double kScaleBarWidth = 230, kScaleBarHeight = 22;

private:
    void fillLegLabels();
    void drawLegLabel();
    void drawCourseLine();
    void drawTrackVector();
    // The route points joined by their legs, each point's symbol on top.
    void drawRoute(NSArray* points);
    // The user-waypoint symbol at each point down to the first lighter than
    // `minWeight`.
    void drawPointSymbols(NSArray* waypoints, int minWeight);
    void makeScaleImage();
    bool aircraftPosition(double& longitude, double& latitude) const;

    GPSView& view_;
    CGContextRef context_ = nullptr;
    Ref<UIImage> tenImage_, fiveImage_, twoImage_;
    Ref<UIImage> scaleImage_;
    double scaleImageCurrentScale_ = 0;
    double scaleImageDistanceFactor_ = 0;
    Ref<NSArray> directToPoints_;
    Ref<NSMutableDictionary> topoStyle_;
    CGPoint topoOffset_ {0, 0};
    float currentMapAngle_ = 0;
    int minWeight_ = 0;
};
