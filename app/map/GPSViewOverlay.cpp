/*
 * Draws what lies over the moving map: the route and aircraft on one layer, flown path, waypoint
 * names and weather on a second, and the scale bar on a third. myDrawLayer is the way in: it picks
 * the drawing by layer and lends its context through context_, which the drawing methods use and
 * which is null outside that call. Positions reach the screen either through the view's own
 * mapping, through areaPointForLon, which refuses points out of view, or through placeFromCentre,
 * which lets lines run past the edges. Drawing the overlay layer also sets minWeight_, the
 * threshold that later decides which names and direct-to symbols appear.
 */
#include "app/map/GPSViewOverlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/GPSView.h"
#include "app/map/MapManager.h"
#include "app/services/WeatherSourceObjc.h"
#include "app/sensors/SensorsGeodesy.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace {

constexpr double kRadiansPerDegree = M_PI / 180;
// Metres in a nautical mile, so a scale multiplied by nautical miles gives points on screen.
constexpr double kMetresPerMile = 1852;

// A null dictionary, a missing key and a value that is not an NSNumber all end in the fallback,
// because the cast yields null for each. Callers pass NAN for coordinates, so that an incomplete
// waypoint is not mistaken for one at 0°, 0°.
double numberFor(NSDictionary* dictionary, const char* name, double fallback)
{
    auto* number = dictionary ? dynamic_cast<NSNumber*>(dictionary->objectForKey(nsString(name).get()).get()) : nullptr;
    return number ? number->doubleValue() : fallback;
}

// Returns an empty string for a missing or non-text value, so callers need only test for empty.
std::string textFor(NSDictionary* dictionary, const char* name)
{
    auto* text = dictionary ? dynamic_cast<NSString*>(dictionary->objectForKey(nsString(name).get()).get()) : nullptr;
    return text ? text->text() : std::string();
}

void setLabel(UILabel* label, const std::string& text)
{
    if (label)
        label->setText(NSString::stringWithUTF8String(text.c_str()));
}

// Sets stroke and fill to the same colour, so it serves both lines and filled shapes. The change
// lasts until the graphics state is restored, hence the save and restore around most callers.
void setPaint(CGContextRef c, double red, double green, double blue, double alpha, double width)
{
    CGContextSetRGBStrokeColor(c, red, green, blue, alpha);
    CGContextSetRGBFillColor(c, red, green, blue, alpha);
    CGContextSetLineWidth(c, width);
}

// A line of text with its baseline's left end at (x, y) of a y-up context,
// the glyphs mirrored there: the scale bar's picture is drawn flipped into
// its layer, so they stand upright on screen.
void showMirroredText(CGContextRef c, const std::string& text, const char* fontName, double size, double x, double y)
{
    CTFontRef font = CTFontCreateWithName(fontName, size);
    if (!font)
        return;
    // The rectangle starts one ascent before y, which puts the baseline on y itself. The 400
    // points of width are simply more than the short labels need.
    drawTextInRect(c, text, font, CGRectMake(x, y - CTFontGetAscent(font), 400, font->lineHeight()),
                   kTextLineBreakClip, kTextAlignmentLeft);
    CTFontRelease(font);
}

}  // namespace

// The three images are the ten, five and two minute marks of the track vector. drawTrackVector
// passes over one that is null.
GPSViewOverlay::GPSViewOverlay(GPSView& view)
    : view_(view), tenImage_(UIImage::imageNamed("10.png")), fiveImage_(UIImage::imageNamed("5.png")),
      twoImage_(UIImage::imageNamed("2.png"))
{
}

// ---- mappings ----------------------------------------------------------------

double GPSViewOverlay::normalizeLongitude(double reference, double longitude)
{
    // Shifts by at most one turn, so both inputs should lie within ±180. With reference 179 and
    // longitude -179 the gap is 358, and the result is 181, two degrees east of the reference. The
    // result may therefore lie outside ±180. A gap of exactly 180 is left alone.
    if (longitude - reference > 180)
        return longitude - 360;
    if (reference - longitude > 180)
        return longitude + 360;
    return longitude;
}

CGPoint GPSViewOverlay::pointForLon(double longitude, double latitude) const
{
    return view_.pointForLon(longitude, latitude);
}

bool GPSViewOverlay::areaPointForLon(double longitude, double latitude, CGPoint& point) const
{
    // The visible area is treated as a trapezium: its left edge and its width in degrees both
    // change evenly from the bottom row to the top.
    const GPSView::Coordinate lowerLeft = view_.lowerLeftCoordinate(), topLeft = view_.topLeftCoordinate();
    const double vertical = view_.verticalDisplayedDistance(), lower = view_.lowerDisplayedDistance(),
                 upper = view_.upperDisplayedDistance();
    // The tests are written as negated ranges so that a NaN coordinate fails them and is refused.
    // The check on vertical also guards the division below.
    if (!(latitude >= lowerLeft.latitude && latitude <= topLeft.latitude) || !(vertical > 0))
        return false;
    // A cheap rejection against the widest extent of both rows, before the exact position is
    // worked out.
    const double west = std::min<double>(lowerLeft.longitude, topLeft.longitude);
    const double east = std::max<double>(lowerLeft.longitude + lower, topLeft.longitude + upper);
    if (!(longitude >= west && longitude <= east))
        return false;
    // v is the height within the area, 0 at the bottom and 1 at the top, and u the fraction across
    // the row at that height. With left edges at 10° below and 9° above, widths of 4° and 6° and v
    // = 0.5, the row starts at 9.5° and is 5° wide, so longitude 12° gives u = 0.5.
    const double v = (latitude - lowerLeft.latitude) / vertical;
    const double u = (longitude - (v * topLeft.longitude + (1 - v) * lowerLeft.longitude)) /
                     ((1 - v) * lower + v * upper);
    if (!(u >= 0 && u <= 1))
        return false;
    const CGRect r = view_.contextRect();
    // Screen y grows downwards while v grows northwards, hence 1 - v.
    point = CGPointMake(r.size.width * u, r.size.height * (1 - v));
    return true;
}

bool GPSViewOverlay::placeFromCentre(double longitude, double latitude, CGPoint& point) const
{
    // Works from the metric distance to the pan centre instead of the corner coordinates, so a
    // point far outside the view still gets a position. Lines need that to leave the screen in the
    // right direction.
    const double centreLon = view_.currentPanLongitude(), centreLat = view_.currentPanLatitude();
    const double s = view_.currentScale();
    // A position across the antimeridian is placed on the centre's side.
    longitude = normalizeLongitude(centreLon, longitude);
    const double lateral = SensorsGeodesy::lateralDistanceFromLon(centreLon, centreLat, longitude, latitude);
    const double vertical = SensorsGeodesy::verticalDistanceFromLon(centreLon, centreLat, longitude, latitude);
    if (std::isnan(lateral) || std::isnan(vertical))
        return false;
    const CGRect r = view_.contextRect();
    // The scale is in points per nautical mile: at scale 2, 18520 m is 10 miles and so 20 points.
    const double dx = lateral / kMetresPerMile * s, dy = vertical / kMetresPerMile * s;
    // The side comes from comparing coordinates, with the distances used as magnitudes. This needs
    // the longitude normalised above, or a point just across the antimeridian would land on the
    // wrong side.
    point = CGPointMake(r.size.width / 2 + (longitude > centreLon ? dx : -dx),
                        r.size.height / 2 + (latitude > centreLat ? -dy : dy));
    return true;
}

std::vector<CGPoint> GPSViewOverlay::greatCirclePoints(double lon1, double lat1, double lon2, double lat2) const
{
    // Samples the arc at its start and at ten equal fractions, giving at most 11 points. One that
    // cannot be placed is left out, and the line then joins its neighbours directly.
    std::vector<CGPoint> points;
    CGPoint p;
    if (placeFromCentre(lon1, lat1, p))
        points.push_back(p);
    const SensorsGeodesy::Point from {static_cast<float>(lon1), static_cast<float>(lat1)},
        to {static_cast<float>(lon2), static_cast<float>(lat2)};
    for (int i = 1; i <= 10; ++i) {
        const SensorsGeodesy::Point q = SensorsGeodesy::calcGreatCircleFrom(from, to, i * 0.1);
        if (placeFromCentre(q.x, q.y, p))
            points.push_back(p);
    }
    return points;
}

void GPSViewOverlay::drawGreatCircleFromLon(double lon1, double lat1, double lon2, double lat2)
{
    const std::vector<CGPoint> points = greatCirclePoints(lon1, lat1, lon2, lat2);
    // A single point makes no line. The current colour, width and dash are the caller's to set.
    if (points.size() < 2)
        return;
    CGContextBeginPath(context_);
    CGContextMoveToPoint(context_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        CGContextAddLineToPoint(context_, points[i].x, points[i].y);
    CGContextStrokePath(context_);
}

// ---- figures -------------------------------------------------------------------

std::vector<GPSViewOverlay::ScaleTick> GPSViewOverlay::scaleBarTicks(double scale, double distanceFactor)
{
    std::vector<ScaleTick> ticks;
    // For scale 4 and 1852 metres per unit, e is 4 points per unit.
    const double e = scale * distanceFactor / kMetresPerMile;  // points per distance unit
    // A zero, negative or non-finite scale gives no ticks. Without this the divisions by e below
    // would have no usable result and the loop might not end.
    if (!(e > 0) || !std::isfinite(e))
        return ticks;
    // The bar spans 160 points and aims at about six steps, none below 0.1 units. Steps above 1
    // are cut to whole units so the labels can be integers. With e = 4 the bar covers 40 units, 40
    // / 6 = 6.67 becomes 6, and the ticks run 0, 6, 12 up to 36.
    double f = std::max(160 / e / 6, 0.1);
    if (f > 1)
        f = std::floor(f);
    char text[32];
    for (int i = 0;; ++i) {
        const double v = i * f;
        // The end of the bar is exclusive: in the example above 36 is kept and 42 ends the loop.
        if (!(160 / e > v))
            break;
        if (f >= 1)
            std::snprintf(text, sizeof text, "%i", static_cast<int>(v));
        else
            std::snprintf(text, sizeof text, "%.01f", v);
        // Zero sits at x = 45, where makeScaleImage starts the base line. The tick for 36 in the
        // example lands at 45 + 4 * 36 = 189.
        ticks.push_back({45 + e * v, text});
    }
    return ticks;
}

double GPSViewOverlay::flightPathAlpha(std::size_t index, std::size_t count)
{
    // The last point has alpha 1 and each earlier one 0.05 less. Of ten points the first gets
    // 0.55; a point twenty places before the last comes to 0.
    return 1 - 0.05 * static_cast<double>(count) + 0.05 + 0.05 * static_cast<double>(index);
}

GPSViewOverlay::TimeMarks GPSViewOverlay::timeMarks(double groundspeed, double scale)
{
    // The factor is 600 seconds over 1852 metres, so groundspeed is in metres per second. At 60
    // m/s and scale 2 the ten minute distance is about 39 points, which shows the ten minute mark
    // alone.
    const double p = groundspeed * 0.32397 * scale;  // ten minutes in points
    TimeMarks marks;
    // Each closer mark needs the one before it as well as more room, so they appear in the order
    // ten, five, two. A NaN speed fails the first test and shows none.
    marks.ten = p > 20;
    marks.five = marks.ten && p > 50;
    marks.two = marks.five && p > 100;
    return marks;
}

// A leg must be longer than 64 points on screen to carry a label. drawLegLabel relies on this when
// it places the label 50 points along.
bool GPSViewOverlay::showsLegLabel(double legMetres, double scale) { return legMetres / kMetresPerMile * scale > 64; }

// Gives minutes and seconds, with minutes not carried into hours: 3725 becomes "62:05". Negative
// and non-finite times become "0:00".
std::string GPSViewOverlay::eetText(double seconds)
{
    const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::max(0.0, seconds)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lli:%02lli", whole / 60, whole % 60);
    return text;
}

// Gives the UTC time of day, not local time, with seconds dropped: 3725 becomes "01:02".
std::string GPSViewOverlay::etaText(double secondsSince1970)
{
    if (!std::isfinite(secondsSince1970))
        return "-:-";
    const std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm utc {};
    gmtime_r(&t, &utc);
    char text[16];
    std::snprintf(text, sizeof text, "%02i:%02i", utc.tm_hour, utc.tm_min);
    return text;
}

// ---- layers ----------------------------------------------------------------------

void GPSViewOverlay::myDrawLayer(CALayer* layer, CGContextRef context)
{
    if (!layer || !context)
        return;
    // Images and colours that draw themselves use the current UIKit context rather than context_,
    // so both must refer to the same one. The pop at the end has to stay paired with this push.
    UIGraphicsPushContext(context);
    context_ = context;
    CGContextSetInterpolationQuality(context, kCGInterpolationLow);
    if (layer == view_.navplanLayer()) {
        // In manual mode the plan is hidden unless it is being edited. The aircraft is drawn last,
        // over the route.
        if (view_.editMode() || !view_.manualMode())
            drawFlightPlan();
        drawPlane();
    } else if (layer == view_.overlayLayer()) {
        // Labels are turned back against the layer's own turn (drawTopos).
        currentMapAngle_ = view_.rotable() && !view_.editMode() ? static_cast<float>(360 - view_.currentPanAngle()) : 0;
        if (!view_.zooming()) {
            drawFlightPath();
        }
        drawNearbyWaypointsOptimized();
    } else if (layer == view_.scaleAndInfoLayer()) {
        drawScale();
        if (view_.addPointMode())
            view_.drawGuides(context);
    }
    // The context belongs to the caller and is borrowed for this call, so the pointer is not kept.
    context_ = nullptr;
    UIGraphicsPopContext();
}

// ---- route layer -----------------------------------------------------------------

bool GPSViewOverlay::aircraftPosition(double& longitude, double& latitude) const
{
    // Prefers the live sensor position and falls back on the view's last valid one, including when
    // there are no sensors. Both paths fill the outputs and return true.
    double accuracy = 0;
    if (view_.sensors() && view_.sensors()->getLatitude(latitude, longitude, accuracy))
        return true;
    longitude = view_.latestValidLongitude();
    latitude = view_.latestValidLatitude();
    return true;
}

void GPSViewOverlay::fillLegLabels()
{
    GPSDataBar* bar = view_.dataBar();
    if (!bar || !view_.sensors())
        return;
    SensorsManager* sensors = view_.sensors();
    // Distance is in metres and speed in metres per second, so t is in seconds.
    const double d = sensors->distanceToLat(view_.referenceLat(), view_.referenceLon());
    const double g = sensors->groundspeed();
    // A zero or NaN speed goes to the placeholders, which also avoids the division.
    if (g > 0) {
        const double t = d / g;
        setLabel(bar->eetLabel(), eetText(t));
        setLabel(bar->etaLabel(), etaText(NSDate::dateWithTimeIntervalSinceNow(t)->timeIntervalSince1970()));
    } else {
        setLabel(bar->eetLabel(), "-:-");
        setLabel(bar->etaLabel(), "-:-");
    }
    const double bearing = view_.useMagneticNorth() ? sensors->magneticAngleToLat(view_.referenceLat(), view_.referenceLon())
                                                    : sensors->angleToLat(view_.referenceLat(), view_.referenceLon());
    char text[64];
    // The bearing is cut, not rounded, to whole degrees: 89.9 shows as "089°".
    std::snprintf(text, sizeof text, "%03i°", std::isfinite(bearing) ? static_cast<int>(bearing) : 0);
    setLabel(bar->bearingLabel(), text);
    const double distance = d / view_.distanceFactor();
    std::snprintf(text, sizeof text, "%.01f ", std::isfinite(distance) ? distance : 0.0);
    setLabel(bar->distanceLabel(), text + view_.distanceUnit_);
}

void GPSViewOverlay::drawLegLabel()
{
    const double s = view_.currentScale();
    const double originLon = view_.originLon(), originLat = view_.originLat();
    const double targetLon = view_.referenceLon(), targetLat = view_.referenceLat();
    const double length = SensorsGeodesy::calcDistanceInMetersFromLon(originLon, originLat, targetLon, targetLat);
    if (!showsLegLabel(length, s) || !view_.labelRasters() || !view_.sensors())
        return;
    // Length of the leg in points, used below to turn a screen distance into a fraction of the
    // leg.
    const double n = length / kMetresPerMile * s;
    const double course = SensorsGeodesy::calcAngleFromLatitude(originLat, originLon, targetLat, targetLon);
    double shown = course;
    if (view_.useMagneticNorth()) {
        const double declination = MagneticDeclination::sharedDeclination()->declinationAtLon(originLon, originLat);
        // East declination is subtracted from the true course; adding 360 first keeps the result
        // positive. Course 10 with declination 15 gives 355. When the declination is not finite,
        // the true course stays.
        if (std::isfinite(declination))
            shown = std::fmod(course - declination + 360, 360);
    }
    if (!std::isfinite(shown) || !(n > 0))
        return;
    char text[32];
    std::snprintf(text, sizeof text, " %03i° ", static_cast<int>(shown));
    const std::string label = text + view_.sensors()->formattedDistance(length) + " ";
    Ref<UIImage> image = view_.labelRasters()->vectorLabelForString(label, course > 180);
    // 50 / n is the fraction that lies 50 points from the origin: for a leg of 200 points, 0.25.
    // As n exceeds 64 here, the fraction stays below 1 and the label on the leg.
    const SensorsGeodesy::Point at = SensorsGeodesy::calcGreatCircleFrom(
        {static_cast<float>(originLon), static_cast<float>(originLat)},
        {static_cast<float>(targetLon), static_cast<float>(targetLat)}, 50 / n);
    CGPoint p;
    if (image && placeFromCentre(at.x, at.y, p))
        GPSView::drawImageRotated(image.get(), p, course - 90);
}

void GPSViewOverlay::drawCourseLine()
{
    // Draws a dashed line from aircraft to target, but only when the bearing to the target differs
    // from the leg's own course by more than one degree. The caller must have checked that the
    // sensors exist.
    double lon = 0, lat = 0;
    aircraftPosition(lon, lat);
    const double b = view_.sensors()->angleToLat(view_.referenceLat(), view_.referenceLon());
    const double k = SensorsGeodesy::calcAngleFrom(
        {static_cast<float>(view_.originLon()), static_cast<float>(view_.originLat())},
        {static_cast<float>(view_.referenceLon()), static_cast<float>(view_.referenceLat())});
    if (!std::isfinite(b) || !std::isfinite(k))
        return;
    // Compared round the circle: 359° and 0° are one degree apart.
    const int difference = std::abs((static_cast<int>(b) + 360) % 360 - (static_cast<int>(k) + 360) % 360);
    if (std::min(difference, 360 - difference) <= 1)
        return;
    CGContextSaveGState(context_);
    const CGFloat dash[] = {7, 3};
    CGContextSetLineDash(context_, 0, dash, 2);
    // The line is stroked twice, first wide in white and then narrower in colour, which leaves a
    // white border. Both strokes need the same ends and dash for the border to fit.
    setPaint(context_, 1, 1, 1, 1, 6.5);
    drawGreatCircleFromLon(lon, lat, view_.referenceLon(), view_.referenceLat());
    setPaint(context_, 0.5, 0.58, 0.74, 1, 4);
    drawGreatCircleFromLon(lon, lat, view_.referenceLon(), view_.referenceLat());
    CGContextRestoreGState(context_);
}

void GPSViewOverlay::drawTrackVector()
{
    // Needs sensors, which drawFlightPlan checks before calling.
    const double g = view_.sensors()->groundspeed();
    double lon = 0, lat = 0;
    aircraftPosition(lon, lat);
    const double a = view_.trueTrackAngle();
    // The marks turn with the track only while a rotable map is neither panned nor being edited.
    const double m = view_.rotable() && !view_.panned() && !view_.editMode() ? a : 0;
    const double distance = std::isfinite(g) ? g * 600 : 0;  // ten minutes
    double endLon = 0, endLat = 0;
    // The line is at least 92600 m, 50 nautical miles, so it stays visible when slow or stopped.
    // The time marks below use the unextended distance.
    SensorsGeodesy::longitude(endLon, endLat, std::max(distance, 92600.0), a, lon, lat);
    CGContextSaveGState(context_);
    const CGFloat dash[] = {6, 2};
    CGContextSetLineDash(context_, 0, dash, 2);
    setPaint(context_, 1, 1, 1, 1, 6);
    drawGreatCircleFromLon(lon, lat, endLon, endLat);
    setPaint(context_, 1, 0.5, 0, 1, 4);
    drawGreatCircleFromLon(lon, lat, endLon, endLat);
    CGContextRestoreGState(context_);
    const TimeMarks marks = timeMarks(g, view_.currentScale());
    const struct {
        bool shown;
        UIImage* image;
        // Fraction of the ten minute distance: 0.5 is five minutes and 0.2 is two.
        double fraction;
    } placed[] = {{marks.ten, tenImage_.get(), 1}, {marks.five, fiveImage_.get(), 0.5}, {marks.two, twoImage_.get(), 0.2}};
    for (const auto& mark : placed) {
        if (!mark.shown || !mark.image)
            continue;
        double markLon = 0, markLat = 0;
        SensorsGeodesy::longitude(markLon, markLat, distance * mark.fraction, a, lon, lat);
        CGPoint p;
        if (placeFromCentre(markLon, markLat, p))
            GPSView::drawImageRotated(mark.image, p, m);
    }
}

void GPSViewOverlay::drawFlightPlan()
{
    CGContextSaveGState(context_);
    NSArray* route = view_.flightPlan();
    const bool routed = route && route->count() > 0;
    if (routed)
        drawRoute(route);
    // With no direct-to target the data bar is reset to dashes, so no figures from an earlier
    // target remain.
    if (view_.directToString().empty()) {
        if (GPSDataBar* bar = view_.dataBar()) {
            for (UILabel* label : {bar->etaLabel(), bar->eetLabel(), bar->bearingLabel(), bar->distanceLabel(),
                                   bar->toWpField()})
                setLabel(label, "-");
            bar->legTypeImage()->setImage(nullptr);
        }
    } else {
        fillLegLabels();
        const double originLon = view_.originLon(), originLat = view_.originLat();
        const double targetLon = view_.referenceLon(), targetLat = view_.referenceLat();
        // With a route its legs stand for the target's.
        if (!routed) {
            setPaint(context_, 1, 1, 1, 1, 7);
            drawGreatCircleFromLon(originLon, originLat, targetLon, targetLat);
            setPaint(context_, 1, 0, 1, 1, 5);
            drawGreatCircleFromLon(originLon, originLat, targetLon, targetLat);
        }
        // Each option has its own bit in the mask: 1 is the course line, 2 the track vector, 4 the
        // leg label and 8 the extended runway image.
        if (view_.displayOptionsMask() & 4)
            drawLegLabel();
        // The two end waypoints are built only while directToPoints_ is null and are then reused
        // by later draws. A change of origin or target shows here only once it has been reset.
        if (!directToPoints_) {
            Ref<NSMutableArray> ends = NSMutableArray::arrayWithCapacity(2);
            ends->addObject(view_.makeTempWaypointAtLon(originLon, originLat));
            ends->addObject(view_.makeTempWaypointAtLon(targetLon, targetLat));
            directToPoints_ = ends;
        }
        // Drawn after the lines so the symbols lie on top of them.
        drawWaypointsInArray(directToPoints_.get());
        if (!view_.editMode() && (view_.displayOptionsMask() & 1) && view_.sensors())
            drawCourseLine();
        if (UIImage* runway = view_.cachedExtendedRunwayImage(); runway && (view_.displayOptionsMask() & 8))
            GPSView::drawImage(runway, pointForLon(targetLon, targetLat), 2);
    }
    if (!view_.editMode() && (view_.displayOptionsMask() & 2) && view_.sensors())
        drawTrackVector();
    CGContextRestoreGState(context_);
}

void GPSViewOverlay::drawPlane()
{
    Ref<UIImage> plane = view_.planeImage();
    if (!plane)
        return;
    GPSView::drawImageRotated(plane.get(), pointForLon(view_.latestValidLongitude(), view_.latestValidLatitude()),
                              view_.trueTrackAngle());
}

void GPSViewOverlay::drawRoute(NSArray* points)
{
    const auto position = [points](std::size_t i, double& longitude, double& latitude) {
        auto* point = dynamic_cast<NSDictionary*>(points->peekObjectAtIndex(i));
        longitude = numberFor(point, "waypoint_longitude", NAN);
        latitude = numberFor(point, "waypoint_latitude", NAN);
    };
    // The white pass covers the whole route before the coloured one starts. Doing both leg by leg
    // would let the white border of one leg cut into the colour of the leg before it.
    for (const auto& [r, g, b, width] : {std::array<double, 4> {1, 1, 1, 7}, std::array<double, 4> {1, 0, 1, 5}}) {
        setPaint(context_, r, g, b, 1, width);
        // Starts at 1 because each leg joins a point to its predecessor. A route of one point has
        // no leg but still gets its symbol.
        for (std::size_t i = 1; i < points->count(); ++i) {
            double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
            position(i - 1, lon1, lat1);
            position(i, lon2, lat2);
            drawGreatCircleFromLon(lon1, lat1, lon2, lat2);
        }
    }
    // Every route point shows, whatever its weight.
    drawPointSymbols(points, std::numeric_limits<int>::min());
}

void GPSViewOverlay::drawWaypointsInArray(NSArray* waypoints) { drawPointSymbols(waypoints, minWeight_); }

void GPSViewOverlay::drawPointSymbols(NSArray* waypoints, int minWeight)
{
    if (!waypoints)
        return;
    const double s = view_.currentScale();
    UIColor* colour = WaypointVocabulary::colorsLUT()[3].get();
    UIImage* symbol = WaypointVocabulary::symbolsLUT()[3].get();
    CGContextSaveGState(context_);
    if (colour)
        colour->set();
    CGContextSetLineWidth(context_, 1);
    CGContextBeginPath(context_);
    for (std::size_t i = 0; i < waypoints->count(); ++i) {
        auto* waypoint = dynamic_cast<NSDictionary*>(waypoints->objectAtIndex(i).get());
        // Stops at the first waypoint below the threshold, so the array must be ordered by falling
        // weight; a light entry placed early would hide the heavier ones after it. A missing
        // weight counts as 0.
        if (numberFor(waypoint, "weight", 0) < minWeight)
            break;
        CGPoint p;
        if (!areaPointForLon(numberFor(waypoint, "waypoint_longitude", NAN), numberFor(waypoint, "waypoint_latitude", NAN),
                             p))
            continue;
        // Above scale 6 the symbol image is drawn at once. Below that, small squares are only
        // added to the path, and the single stroke after the loop draws them all together.
        if (s > 6) {
            if (symbol)
                symbol->drawInRect(CGRectMake(p.x - 16, p.y - 16, 32, 32));
        } else if (s > 2) {
            CGContextAddRect(context_, CGRectMake(p.x - 2, p.y - 2, 4, 4));
        } else {
            CGContextAddRect(context_, CGRectMake(p.x - 1.5, p.y - 1.5, 3, 3));
        }
    }
    CGContextStrokePath(context_);
    CGContextRestoreGState(context_);
}

// ---- overlay layer -----------------------------------------------------------------

void GPSViewOverlay::drawFlightPath()
{
    const std::vector<GPSView::PathPoint>& path = view_.flightPath();
    const CGRect r = view_.contextRect();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const CGPoint p = pointForLon(path[i].longitude, path[i].latitude);
        if (!CGRectContainsPoint(r, p))
            continue;
        CGContextSetRGBFillColor(context_, 0.5, 0, 0.5, flightPathAlpha(i, path.size()));
        CGContextFillRect(context_, CGRectMake(p.x - 3, p.y - 3, 6, 6));
    }
}

void GPSViewOverlay::drawNearbyWaypointsOptimized()
{
    const double s = view_.currentScale();
    // Must come before the names are drawn, as drawTopos reads it. drawWaypointsInArray uses the
    // same value when the route layer is drawn.
    minWeight_ = MapManager::minWeightForScale(s);
    const WaypointVocabulary::ColorTable& colours = WaypointVocabulary::colorsLUT();
    // Counts down so that types with lower numbers are drawn later, over the others. Manual mode
    // draws no names at all, though the weather below does not depend on it.
    for (int n = 28; n >= 0 && !view_.manualMode(); --n) {
        if (!(view_.filteredMask() & (1u << n)))
            continue;
        // Sets topoOffset_ for the drawTopos call that follows, so the two must stay in this
        // order.
        makeOffsetForPointsOfType(n);
        drawTopos(view_.visibleWaypoints(n), colours[n].get());
    }
    if (view_.showWeatherOnMap() && s > 2)
        drawWeatherStations();
}

void GPSViewOverlay::makeOffsetForPointsOfType(int type)
{
    // The gap grows above scale 6, the same point at which drawPointSymbols changes from small
    // squares to 32 point images. At scale 7, type 10 gets (-38, -16); at scale 4 it gets (-34,
    // -12).
    const double b = view_.currentScale() > 6 ? 8 : 4;
    switch (type) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
        topoOffset_ = CGPointMake(b + 5, -8 - b);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        topoOffset_ = CGPointMake(-30 - b, -8 - b);
        break;
    case 8:
        topoOffset_ = CGPointMake(-40 - b, b);
        break;
    default:
        topoOffset_ = CGPointMake(b + 5, b);
    }
}

void GPSViewOverlay::drawTopos(const NSArray* waypoints, UIColor* color)
{
    MapLabelRasters* rasters = view_.labelRasters();
    if (!waypoints || !rasters)
        return;
    // Built once and reused; only the fill colour changes from call to call.
    if (!topoStyle_) {
        topoStyle_ = NSMutableDictionary::dictionaryWithCapacity(5);
        topoStyle_->setObject(NSString::stringWithUTF8String("Futura-CondensedExtraBold"), nsString("font"));
        topoStyle_->setObject(NSNumber::numberWithDouble(15.5), nsString("fontSize"));
        topoStyle_->setObject(UIColor::whiteColor(), nsString("strokeColor"));
        topoStyle_->setObject(NSNumber::numberWithBool(false), nsString("flipped"));
    }
    if (color)
        topoStyle_->setObject(Ref<UIColor>(color), nsString("fillColor"));
    else
        topoStyle_->removeObjectForKey(nsString("fillColor").get());
    // The overlay layer is turned by 360 − the pan angle in track-up: this
    // turn undoes it, so the names stand upright on screen.
    const double angle = view_.rotable() ? view_.currentPanAngle() : 0;
    const CGRect r = view_.contextRect();
    for (std::size_t i = 0; i < waypoints->count(); ++i) {
        auto* waypoint = dynamic_cast<NSDictionary*>(waypoints->objectAtIndex(i).get());
        // As in drawPointSymbols, this relies on the array being ordered by falling weight.
        if (numberFor(waypoint, "weight", 0) < minWeight_)
            break;
        const CGPoint p = pointForLon(numberFor(waypoint, "waypoint_longitude", NAN),
                                      numberFor(waypoint, "waypoint_latitude", NAN));
        // The negated form also drops a point whose coordinates are NaN.
        if (!(p.x >= r.origin.x && p.x <= r.origin.x + r.size.width) ||
            !(p.y >= r.origin.y && p.y <= r.origin.y + r.size.height))
            continue;
        const std::string identifier = textFor(waypoint, "waypoint_id");
        if (identifier.empty())
            continue;
        if (Ref<UIImage> raster = rasters->rasterForString(identifier, topoStyle_.get()))
            GPSView::drawImageRotated(raster.get(), p, angle, topoOffset_);
    }
}

void GPSViewOverlay::drawWeatherStations()
{
    WeatherSourceObjc* weather = WeatherSourceObjc::sharedSource();
    Ref<NSArray> stations = weather->getNearbyStations();
    // A null list is handled by the loop condition and draws nothing.
    for (std::size_t i = 0; stations && i < stations->count(); ++i) {
        auto* station = dynamic_cast<NSDictionary*>(stations->objectAtIndex(i).get());
        CGPoint p;
        if (!areaPointForLon(numberFor(station, "waypoint_longitude", NAN), numberFor(station, "waypoint_latitude", NAN),
                             p))
            continue;
        Ref<NSString> identifier = NSString::stringWithUTF8String(textFor(station, "waypoint_id").c_str());
        // The symbol starts 32 points above the station, with its left edge on it.
        if (UIImage* symbol = weather->getWeatherSymbolByID(identifier.get()))
            symbol->drawAtPoint(CGPointMake(p.x, p.y - 32));
    }
}

// ---- scale layer -----------------------------------------------------------------------

void GPSViewOverlay::makeScaleImage()
{
    const double s = view_.currentScale(), factor = view_.distanceFactor();
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, static_cast<std::size_t>(kScaleBarWidth),
                                           static_cast<std::size_t>(kScaleBarHeight), 8, 0, space,
                                           kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(space);
    // On failure the previous image and its recorded scale stay as they were, so drawScale tries
    // again on its next call.
    if (!c)
        return;
    // The bar's own coordinates (origin at its lower left) are drawn
    // flipped into the layer: y counts from the bar's top edge on screen.
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.3);
    CGContextFillRect(c, CGRectMake(0, 0, kScaleBarWidth, kScaleBarHeight));
    setPaint(c, 1, 1, 1, 1, 1.5);
    const std::vector<ScaleTick> ticks = scaleBarTicks(s, factor);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, 45, 5);
    for (const ScaleTick& tick : ticks) {
        // Runs along the base line to the tick and up it, then moves back down so that the next
        // stretch continues from the base.
        CGContextAddLineToPoint(c, tick.x, 5);
        CGContextAddLineToPoint(c, tick.x, 10);
        CGContextMoveToPoint(c, tick.x, 5);
    }
    CGContextStrokePath(c);
    showMirroredText(c, view_.distanceUnit_, "Helvetica-Bold", 13, 20, 15);
    for (const ScaleTick& tick : ticks)
        showMirroredText(c, tick.text, "Helvetica-Bold", 13, tick.x, 20);
    showMirroredText(c, "+", "Helvetica-Bold", 18, 213, 17);
    showMirroredText(c, "-", "Helvetica-Bold", 23, 5, 19);
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    // The image is made before its context is released, and the local reference is dropped only
    // after the UIImage has been built from it.
    scaleImage_ = UIImage::imageWithCGImage(image);
    CGImageRelease(image);
    // Records what the image was made for; drawScale compares both values to decide whether to
    // rebuild it.
    scaleImageCurrentScale_ = s;
    scaleImageDistanceFactor_ = factor;
}

void GPSViewOverlay::drawScale()
{
    // Made once per scale (and per distance unit), not per frame.
    if (!scaleImage_ || scaleImageCurrentScale_ != view_.currentScale() ||
        scaleImageDistanceFactor_ != view_.distanceFactor())
        makeScaleImage();
    // Still null when the bitmap context could not be created and no earlier image exists.
    if (!scaleImage_)
        return;
    // Keeps the bar one point clear of the view's right edge, using the current bounds, so a
    // resize needs no new image.
    CGContextDrawImage(context_,
                       CGRectMake(view_.bounds().size.width - (kScaleBarWidth + 1), 1, kScaleBarWidth, kScaleBarHeight),
                       scaleImage_->CGImage());
}
