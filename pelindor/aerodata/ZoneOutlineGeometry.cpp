#include "pelindor/aerodata/ZoneOutlineGeometry.h"

#include <cmath>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoUtilities.h"

namespace {

// Adds points with longitudes kept within 180° of the point before.
class OutlineBuilder {
public:
    explicit OutlineBuilder(BasePolygon* polygon) : polygon_(polygon) {}

    void startOutline() { polygon_->startOutline(); }
    void add(double longitude, double latitude)
    {
        if (std::isnan(longitude) || std::isnan(latitude))
            return;
        if (hasPoint_) {
            while (longitude - lastLongitude_ > 180)
                longitude -= 360;
            while (longitude - lastLongitude_ < -180)
                longitude += 360;
        }
        polygon_->addPoint(longitude, latitude);
        lastLongitude_ = longitude;
        hasPoint_ = true;
    }
    // Samples from the start bearing over the sweep, both ends included.
    void addCurve(const ZoneDrawingRecord& centre, double startBearing, double sweep)
    {
        const int steps =
            std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / ZoneOutlineGeometry::kSampleStepDegrees)));
        for (int i = 0; i <= steps; ++i) {
            const BasePoint point = GeoUtilities::destinationPoint(centre.radius, startBearing + sweep * i / steps,
                                                                   centre.longitude, centre.latitude);
            add(point.x, point.y);
        }
    }

private:
    BasePolygon* polygon_;
    bool hasPoint_ = false;
    double lastLongitude_ = 0;
};

} // namespace

double ZoneOutlineGeometry::arcSweep(double startBearing, double endBearing, bool clockwise)
{
    if (clockwise)
        return startBearing > endBearing ? 360 - startBearing + endBearing : endBearing - startBearing;
    return -(startBearing > endBearing ? startBearing - endBearing : 360 - endBearing + startBearing);
}

BasePolygon* ZoneOutlineGeometry::densifiedPolygon(const std::vector<ZoneDrawingRecord>& records)
{
    auto* polygon = new (0) BasePolygon();
    OutlineBuilder builder(polygon);
    bool afterCircle = false;
    for (const ZoneDrawingRecord& record : records) {
        switch (record.type) {
        case ZoneDrawingRecord::MoveTo:
            builder.startOutline();
            builder.add(record.longitude, record.latitude);
            break;
        case ZoneDrawingRecord::LineTo:
            if (afterCircle)
                builder.startOutline();
            builder.add(record.longitude, record.latitude);
            break;
        case ZoneDrawingRecord::Arc:
            if (afterCircle)
                builder.startOutline();
            if (record.radius > 0)
                builder.addCurve(record, record.startBearing,
                                 arcSweep(record.startBearing, record.endBearing, record.clockwise));
            break;
        case ZoneDrawingRecord::Circle:
            builder.startOutline();
            if (record.radius > 0)
                builder.addCurve(record, 0, 360);
            break;
        }
        afterCircle = record.type == ZoneDrawingRecord::Circle;
    }
    return polygon;
}
