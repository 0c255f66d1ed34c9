/*
 * Samples the terrain between two waypoints and turns it, with the airspaces crossed on the way,
 * into outlines for a profile picture. setWaypoints fills what depends on the ends and setLayout
 * what depends on pixels, so both have to run before drawing gives a useful result. drawTerrain
 * asks the elevation vector for a height per pixel column and fills the shape straight into the
 * caller's context. airspacesImage strokes the sampler's bands into an image that the leg keeps,
 * and a change of layout throws that image away.
 */
#include "pelindor/profile/ElevationLeg.h"

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/maprender/AirspacesManager.h"
#include "pelindor/maprender/AirspacesStyle.h"
#include "pelindor/profile/ElevationAirspacesSampler.h"
#include "pelindor/terrain/ElevationVector.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"

namespace {

// A null object or one of another type counts as 0, so such a sample puts the edge at height 0 and
// does not stop the drawing.
double number(const BaseObject* object)
{
    const auto* value = dynamic_cast<const BaseNumber*>(object);
    return value ? value->doubleValue() : 0;
}

// Which corners of the polyline to keep so that the line moves by less than
// half a pixel where the others are left out (Douglas and Peucker's
// simplification): terrain-following edges have a thousand samples, and the
// wide strokes of the band styles cost by the corner.
std::vector<bool> cornersToKeep(const std::vector<BasePoint>& corners)
{
    constexpr double kTolerance = 0.5;
    std::vector<bool> keep(corners.size(), false);
    if (corners.empty())
        return keep;
    // Both ends stay, so the simplified edge still meets its neighbours in the path; a lone corner
    // is front and back at once.
    keep.front() = keep.back() = true;
    // A stack of spans stands in for recursion, whose depth could grow with the number of samples.
    std::vector<std::pair<size_t, size_t>> spans {{0, corners.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        const BasePoint a = corners[first], b = corners[last];
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        // Starting at the tolerance means only a corner strictly more than half a pixel off the
        // chord can set index; since i is at least 1, an index of 0 means the span needs no
        // further corner.
        double farthest = kTolerance;
        size_t index = 0;
        for (size_t i = first + 1; i < last; ++i) {
            const BasePoint p = corners[i];
            // The cross product over the chord's length is the distance to the line: from (0, 0)
            // to (10, 0), a corner at (5, 0.4) gives 4 / 10 = 0.4, within the tolerance. A chord
            // of no length would divide by zero, so the distance to its point is used.
            const double distance = length > 0 ? std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / length
                                               : std::hypot(p.x - a.x, p.y - a.y);
            if (distance > farthest) {
                farthest = distance;
                index = i;
            }
        }
        if (index) {
            keep[index] = true;
            spans.push_back({first, index});
            spans.push_back({index, last});
        }
    }
    return keep;
}

// The samples' edge from first to last (reversed: last to first, continuing
// the path), in pixels.
void addSampledEdge(BaseDrawPath* path, BaseArray* samples, double start, double end, double width,
                    double verticalScale, bool reversed)
{
    const uint32_t n = samples->count();
    std::vector<BasePoint> corners;
    corners.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = reversed ? n - 1 - i : i;
        // Scaling comes before simplifying because the tolerance is in pixels. Sample k lies k of
        // n equal steps along: from 0.2 to 0.6 with 4 samples and a width of 100, x runs 20, 30,
        // 40, 50.
        corners.push_back({(start + k * (end - start) / n) * width, number(samples->objectAtIndex(k)) * verticalScale});
    }
    const std::vector<bool> keep = cornersToKeep(corners);
    for (size_t i = 0; i < corners.size(); ++i) {
        if (!keep[i])
            continue;
        if (i == 0 && !reversed)
            path->moveTo(corners[i].x, corners[i].y);
        else
            path->lineTo(corners[i].x, corners[i].y);
    }
}

// The band's upper edge left to right, then its lower edge back, closed.
void addBandOutline(BaseDrawPath* path, BaseDictionary* band, double width, double verticalScale)
{
    // The factors are fractions of the leg's width, so 0.25 at a width of 200 starts the band at x
    // = 50.
    const double s = band->doubleForCStringKey("startFactor", 0);
    const double e = band->doubleForCStringKey("endFactor", 0);
    if (auto* top = dynamic_cast<BaseArray*>(band->objectForCStringKey("topSamples"))) {
        addSampledEdge(path, top, s, e, width, verticalScale, false);
    } else {
        const double y = band->doubleForCStringKey("topAlt", 0) * verticalScale;
        path->moveTo(s * width, y);
        path->lineTo(e * width, y);
    }
    if (auto* bottom = dynamic_cast<BaseArray*>(band->objectForCStringKey("bottomSamples"))) {
        addSampledEdge(path, bottom, s, e, width, verticalScale, true);
    } else {
        // The level lower edge also runs right to left, so the outline goes round the band without
        // crossing itself.
        const double y = band->doubleForCStringKey("bottomAlt", 0) * verticalScale;
        path->lineTo(e * width, y);
        path->lineTo(s * width, y);
    }
    path->closePath();
}

}  // namespace

ElevationLeg::ElevationLeg(ElevationSampler* sampler, AirspacesCache* cache, AirspacesStyle* style)
    : vector_(new ElevationVector(sampler)),
      airspaces_(new ElevationAirspacesSampler(cache)),
      style_(retain(style))
{
    airspaces_->setElevationVector(vector_);
}

ElevationLeg::~ElevationLeg()
{
    release(airspacesImage_);
    release(from_);
    release(to_);
    release(style_);
    // The sampler was handed vector_ at construction, so the leg still holds the vector while it
    // lets the sampler go.
    release(airspaces_);
    release(vector_);
}

const char* ElevationLeg::className() const { return "ElevationLeg"; }

BaseString* ElevationLeg::toString(uint32_t) const
{
    auto* text = autorelease(new BaseString());
    BaseString* from = from_ ? from_->toString(BaseFormatQuotedPropertyList) : nullptr;
    BaseString* to = to_ ? to_->toString(BaseFormatQuotedPropertyList) : nullptr;
    text->appendFormat("Elevation leg : %s - %s", from ? from->cString() : "(null)", to ? to->cString() : "(null)");
    return text;
}

void ElevationLeg::setWaypoints(BaseDictionary* from, BaseDictionary* to)
{
    startLongitude_ = BaseDictionary::doubleForCStringKey(from, "waypoint_longitude", 0);
    startLatitude_ = BaseDictionary::doubleForCStringKey(from, "waypoint_latitude", 0);
    startPlannedAltitude_ = BaseDictionary::doubleForCStringKey(from, "planned_altitude", 0);
    endLongitude_ = BaseDictionary::doubleForCStringKey(to, "waypoint_longitude", 0);
    endLatitude_ = BaseDictionary::doubleForCStringKey(to, "waypoint_latitude", 0);
    endPlannedAltitude_ = BaseDictionary::doubleForCStringKey(to, "planned_altitude", 0);
    setRetained(from_, from);
    setRetained(to_, to);
    // The heights must be loaded before the maximum and the missing-data flag are read below; both
    // are copies that stay as they are until the next call.
    vector_->loadValues(startLongitude_, startLatitude_, endLongitude_, endLatitude_);
    airspaces_->setEndpoints(startLongitude_, startLatitude_, endLongitude_, endLatitude_);
    maxTerrain_ = vector_->maxElevation();
    // GeoUtilities takes latitude first, the vector and the sampler longitude first; the four
    // fields are all doubles, so the compiler would not notice a swap.
    length_ = GeoUtilities::distanceBetween(startLatitude_, startLongitude_, endLatitude_, endLongitude_);
    missingData_ = vector_->missingElevationData();
}

double ElevationLeg::maxElevation(bool* missingData) const
{
    if (missingData)
        *missingData = missingData_;
    return maxTerrain_;
}

double ElevationLeg::maxHeight() const
{
    // An absent planned altitude was read as 0 and counts as 0 here: 0, terrain 1250 and 2400 give
    // 2400.
    return std::fmax(std::fmax(startPlannedAltitude_, maxTerrain_), endPlannedAltitude_);
}

double ElevationLeg::bearing(int reverse) const
{
    // The return bearing is worked out from the far end, not by adding 180, since a great circle's
    // bearing changes along the way.
    return reverse == 1 ? GeoUtilities::bearingBetween(endLatitude_, endLongitude_, startLatitude_, startLongitude_)
                        : GeoUtilities::bearingBetween(startLatitude_, startLongitude_, endLatitude_, endLongitude_);
}

void ElevationLeg::setLayout(float x, float width, float height, double horizontalScale, double verticalScale)
{
    // An identical layout keeps the finished airspace image; the comparison is exact, so the
    // smallest difference costs a redraw.
    if (x == x_ && width == width_ && height == height_ && horizontalScale == horizontalScale_ &&
        verticalScale == verticalScale_)
        return;
    x_ = x;
    width_ = width;
    height_ = height;
    horizontalScale_ = horizontalScale;
    verticalScale_ = verticalScale;
    release(airspacesImage_);
    airspacesImage_ = nullptr;
}

void ElevationLeg::drawTerrain(CGContextRef context, const BaseStyle* style) const
{
    auto* path = new BaseDrawPath();
    path->moveTo(x_ - 1.0, -1.0);
    double y = -1;
    // Since width_ is a float, c / width_ is a true fraction: at a width of 300 it runs from 0 to
    // 299 / 300.
    for (int c = 0; c < width_; ++c) {
        y = vector_->valueAt(static_cast<float>(c / width_)) * verticalScale_;
        path->lineTo(static_cast<double>(x_) + c, y);
    }
    // The last height is carried one pixel past the right edge, as the outline began one pixel
    // before the left; y is still -1 when there are no columns.
    path->lineTo(static_cast<double>(x_) + width_ + 1, y);
    path->lineTo(static_cast<double>(x_) + width_ + 1, -1.0);
    path->closePath();
    path->fill(context, style);
    release(path);
}

// The leg owns the image it returns, so a caller's plain pointer is good only until the layout
// changes or the leg goes.
BaseImage* ElevationLeg::airspacesImage()
{
    if (airspacesImage_)
        return airspacesImage_;
    BaseArray* bands = airspaces_->bands();
    if (!bands || bands->count() == 0)
        return nullptr;
    airspacesImage_ = new BaseImage();
    // Rounding up keeps a partly covered last column: 120.3 becomes 121. If the context cannot be
    // made, the blank image stays in airspacesImage_ and later calls return it until the layout
    // changes.
    if (!airspacesImage_->createContext(static_cast<int32_t>(std::ceil(width_)),
                                        static_cast<int32_t>(std::ceil(height_)))) {
        Diagnostics::report(Diagnostics::Level::info, "pelindor.profile", "unable to create image");
        return airspacesImage_;
    }
    CGContextRef context = airspacesImage_->context();
    // Held until the method returns, so it covers the strokes as well as the style look-ups.
    std::lock_guard<std::recursive_mutex> styles(AirspacesManager::drawingLock());
    for (uint32_t i = 0; i < bands->count(); ++i) {
        auto* band = dynamic_cast<BaseDictionary*>(bands->objectAtIndex(i));
        if (!band)
            continue;
        // As the map draws the airspace: the style follows its lower limit.
        const int zoneClass = band->intForCStringKey("zone_class", 0);
        const int lowerLimit = band->intForCStringKey("zone_min_alt", 0);
        BaseStyle* inner = style_ ? style_->shadingStyleFor(zoneClass, lowerLimit) : nullptr;
        BaseStyle* border = style_ ? style_->borderStyleFor(zoneClass, lowerLimit) : nullptr;
        auto* path = new BaseDrawPath();
        addBandOutline(path, band, width_, verticalScale_);
        // The shading goes first so that the border lies on top of it; a null style leaves out its
        // stroke.
        if (inner)
            path->stroke(context, inner);
        if (border)
            path->stroke(context, border);
        release(path);
    }
    return airspacesImage_;
}
