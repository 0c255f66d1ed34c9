#include "pelindor/aerodata/AirspaceOutline.h"

#include <algorithm>
#include <cmath>

#include "pelindor/aerodata/GeoUtilities.h"

namespace {

using Kind = OutlineElement::Kind;

constexpr double kDegree = M_PI / 180;
// Radii beyond half the Earth's circumference mean nothing; a file's
// nonsense stays finite.
constexpr double kLargestRadius = 2.0e7;

float wholeMetres(double metres)
{
    return static_cast<float>(std::isfinite(metres) ? std::trunc(std::clamp(metres, 0.0, kLargestRadius)) : 0.0);
}

// Whole degrees in [0, 360).
float wholeDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    const double folded = std::fmod(std::trunc(degrees), 360.0);
    return static_cast<float>(folded < 0 ? folded + 360 : folded);
}

double normalisedLongitude(double longitude)
{
    return std::remainder(longitude, 360.0);
}

// The longitudes and latitudes an outline reaches, in the order it reaches
// them: a step of more than 180° between two of them goes the short way,
// across ±180°. (A closed outline crosses there an even number of times, so
// its closing edge alone never decides.)
class Extent {
public:
    void add(double lon, double lat)
    {
        if (!std::isfinite(lon) || !std::isfinite(lat))
            return;
        lon = normalisedLongitude(lon);
        if (minLat_ <= maxLat_ && std::fabs(lon - lastLon_) > 180)
            crossesAntimeridian_ = true;
        lastLon_ = lon;
        minLat_ = std::min(minLat_, lat);
        maxLat_ = std::max(maxLat_, lat);
        minLon_ = std::min(minLon_, lon);
        maxLon_ = std::max(maxLon_, lon);
        // The same longitudes counted from 0 to 360, for outlines across ±180°.
        const double east = lon < 0 ? lon + 360 : lon;
        minEast_ = std::min(minEast_, east);
        maxEast_ = std::max(maxEast_, east);
    }

    AirspaceOutline::Box box() const
    {
        if (minLat_ > maxLat_)
            return {180, 90, -180, -90};
        if (crossesAntimeridian_)
            return {minEast_, minLat_, maxEast_ - 360, maxLat_};
        return {minLon_, minLat_, maxLon_, maxLat_};
    }

private:
    double minLon_ = 180, maxLon_ = -180, minLat_ = 90, maxLat_ = -90;
    double minEast_ = 360, maxEast_ = 0;
    double lastLon_ = 0;
    bool crossesAntimeridian_ = false;
};

// The bearings from a centre where a circle of `radius` metres is furthest
// north, east, south and west.
std::vector<double> extremeBearings(double centreLat, double radius)
{
    std::vector<double> bearings {0, 180};
    // Furthest east where the meridian touches the circle: cos b = tan r · tan φ.
    const double ratio = std::tan(radius / GeoUtilities::kEarthRadius) * std::tan(centreLat * kDegree);
    if (std::fabs(ratio) < 1) {
        const double east = std::acos(ratio) / kDegree;
        bearings.push_back(east);
        bearings.push_back(360 - east);
    }
    return bearings;
}

void addPointAt(Extent& extent, const ZoneDrawingRecord& record, double bearing)
{
    const BasePoint point = GeoUtilities::destinationPoint(record.radius, bearing, record.longitude, record.latitude);
    extent.add(point.x, point.y);
}

void addArc(Extent& extent, const ZoneDrawingRecord& arc)
{
    const float sweep = AirspaceOutline::arcSweepAngle(arc.startBearing, arc.endBearing, arc.clockwise);
    const double start = arc.startBearing;
    addPointAt(extent, arc, start);
    addPointAt(extent, arc, start + sweep);
    const double length = std::fabs(sweep);
    // The extremes the arc passes, measured from its start in its direction.
    for (double bearing : extremeBearings(arc.latitude, arc.radius)) {
        double offset = std::fmod(sweep >= 0 ? bearing - start : start - bearing, 360.0);
        if (offset < 0)
            offset += 360;
        if (offset <= length)
            addPointAt(extent, arc, sweep >= 0 ? start + offset : start - offset);
    }
    for (double step = 5; step < length; step += 5)
        addPointAt(extent, arc, sweep >= 0 ? start + step : start - step);
}

}  // namespace

std::vector<ZoneDrawingRecord> AirspaceOutline::coalescePolygon(const std::vector<OutlineElement>& elements)
{
    std::vector<ZoneDrawingRecord> records;
    records.reserve(elements.size());
    for (const OutlineElement& element : elements) {
        switch (element.kind) {
        case Kind::point:
            records.push_back(records.empty() ? ZoneDrawingRecord::moveTo(element.lon, element.lat)
                                              : ZoneDrawingRecord::lineTo(element.lon, element.lat));
            break;
        case Kind::arcByAngles:
            records.push_back(ZoneDrawingRecord::arc(element.lon, element.lat, wholeDegrees(element.sAngle),
                                                     wholeDegrees(element.eAngle), wholeMetres(element.radius),
                                                     element.clockwise));
            break;
        case Kind::arcByEndPoints: {
            const double radius = (GeoUtilities::distanceBetween(element.lat, element.lon, element.slat, element.slon)
                                   + GeoUtilities::distanceBetween(element.lat, element.lon, element.elat, element.elon))
                / 2;
            records.push_back(ZoneDrawingRecord::arc(
                element.lon, element.lat, wholeDegrees(GeoUtilities::bearingBetween(element.lat, element.lon, element.slat, element.slon)),
                wholeDegrees(GeoUtilities::bearingBetween(element.lat, element.lon, element.elat, element.elon)),
                wholeMetres(radius), element.clockwise));
            break;
        }
        case Kind::circle:
            records.push_back(ZoneDrawingRecord::circle(
                element.lon, element.lat,
                static_cast<float>(std::isfinite(element.radius) ? std::clamp(element.radius * 1852, 0.0, kLargestRadius) : 0.0)));
            break;
        }
    }
    return records;
}

AirspaceOutline::Box AirspaceOutline::findBoundingBox(const std::vector<ZoneDrawingRecord>& records)
{
    Extent extent;
    for (const ZoneDrawingRecord& record : records) {
        switch (record.type) {
        case ZoneDrawingRecord::LineTo:
        case ZoneDrawingRecord::MoveTo:
            extent.add(record.longitude, record.latitude);
            break;
        case ZoneDrawingRecord::Arc:
            addArc(extent, record);
            break;
        case ZoneDrawingRecord::Circle:
            for (double bearing : extremeBearings(record.latitude, record.radius))
                addPointAt(extent, record, bearing);
            break;
        }
    }
    return extent.box();
}

float AirspaceOutline::arcSweepAngle(float start, float end, bool clockwise)
{
    if (clockwise)
        return start > end ? (360 - start) + end : end - start;
    return -(start > end ? start - end : (360 - end) + start);
}
