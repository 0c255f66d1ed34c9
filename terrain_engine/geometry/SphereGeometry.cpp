/*
 * Geometry on a spherical Earth and in the plane: great-circle positions, distances and bearings,
 * small vector helpers, and the clipping of a triangle to a rectangle. Angles of the sphere
 * functions are in degrees, and distances are in the unit of kEarthRadius. The clipper builds on
 * the plane helpers: SegmentIntersection finds where triangle edges cross the rectangle,
 * PlaneInterpolate supplies values at rectangle corners, and PointInPolygon settles the case
 * without crossings. The functions keep no state between calls.
 */
#include "terrain_engine/geometry/SphereGeometry.h"

#include <cmath>
#include <utility>

// Solves the spherical triangle formed by the start, the pole and the destination. Bearing runs
// clockwise from north. Both outputs are required; if one is null, neither is written.
bool GeoDestination(double longitude, double latitude, double bearing, double distance,
                    double* longitudeOut, double* latitudeOut)
{
    if (!longitudeOut || !latitudeOut)
        return false;
    double d = distance / kEarthRadius;
    double phi = latitude * kDegreesToRadians;
    double theta = bearing * kDegreesToRadians;
    *latitudeOut = std::asin(std::cos(d) * std::sin(phi) + std::sin(d) * std::cos(theta) * std::cos(phi))
                   * kRadiansToDegrees;
    double lon = longitude
                 + std::atan2(std::sin(d) * std::sin(theta),
                              std::cos(d) * std::cos(phi) - std::sin(d) * std::cos(theta) * std::sin(phi))
                       * kRadiansToDegrees;
    // Brings the longitude into -180 up to but not including 180. atan2 adds at most half a turn,
    // so one correction is enough for a start within -180 to 180.
    if (lon < -180.0)
        lon += 360.0;
    else if (lon >= 180.0)
        lon -= 360.0;
    *longitudeOut = lon;
    return true;
}

namespace {
void UnitVector(double longitude, double latitude, double u[3])
{
    double lon = longitude * kDegreesToRadians;
    double lat = latitude * kDegreesToRadians;
    u[0] = std::cos(lat) * std::cos(lon);
    u[1] = std::cos(lat) * std::sin(lon);
    u[2] = std::sin(lat);
}
}  // namespace

// The straight chord between two unit vectors is twice the sine of half the angle between them.
// Points 90 degrees apart have a chord of 1.414, whose half gives 45 degrees, and doubling that
// gives a quarter of the circumference. Short distances keep their digits, which the arc cosine of
// a dot product would lose.
double GreatCircleDistance(double longitude1, double latitude1, double longitude2, double latitude2)
{
    double u1[3];
    double u2[3];
    UnitVector(longitude1, latitude1, u1);
    UnitVector(longitude2, latitude2, u2);
    double chord = std::sqrt((u1[0] - u2[0]) * (u1[0] - u2[0]) + (u1[1] - u2[1]) * (u1[1] - u2[1])
                             + (u1[2] - u2[2]) * (u1[2] - u2[2]));
    return 2.0 * kEarthRadius * std::asin(chord / 2.0);
}

double InitialBearing(double longitude1, double latitude1, double longitude2, double latitude2)
{
    double u1[3];
    double u2[3];
    UnitVector(longitude1, latitude1, u1);
    UnitVector(longitude2, latitude2, u2);
    double nx = u1[1] * u2[2] - u1[2] * u2[1];
    double ny = u1[2] * u2[0] - u1[0] * u2[2];
    double nz = u1[0] * u2[1] - u1[1] * u2[0];
    // The cross product vanishes for equal or exactly opposite points, where no single direction
    // exists, and 0 is returned.
    if (nx == 0.0 && ny == 0.0 && nz == 0.0)
        return 0.0;
    double lat1 = latitude1 * kDegreesToRadians;
    double lat2 = latitude2 * kDegreesToRadians;
    double dlon = (longitude2 - longitude1) * kDegreesToRadians;
    double bearing = std::atan2(std::sin(dlon) * std::cos(lat2),
                                std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dlon))
                     * kRadiansToDegrees;
    // atan2 gives -180 to 180, and the result is to lie from 0 up to but not including 360. A tiny
    // negative bearing plus 360 can round to exactly 360, which the last test turns into 0.
    if (bearing < 0.0)
        bearing += 360.0;
    return bearing >= 360.0 ? bearing - 360.0 : bearing;
}

// Signed turn from b to a by the shorter way: 350 and 10 give 340, which becomes -20. One turn at
// most is corrected, so the raw difference must stay within 540 either way.
float AngleDifference(float a, float b)
{
    float d = a - b;
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

// The cast cuts towards zero, so negative values are mirrored first: 2.5 gives 3 and -2.5 gives
// -3. The result has to fit an int.
int RoundHalfAway(double x)
{
    return x < 0 ? -static_cast<int>(0.5 - x) : static_cast<int>(x + 0.5);
}

void NormalizeVector(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector becomes the z axis, as dividing by its length would give NaN.
    if (length == 0.0f) {
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = 1.0f;
        return;
    }
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// The normal points to the side from which a, b, c run counterclockwise: (0, 0), (1, 0), (0, 1) in
// the xy plane give +z.
void TriangleNormal(const float a[3], const float b[3], const float c[3], float normal[3])
{
    float u[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    float w[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    normal[0] = u[1] * w[2] - u[2] * w[1];
    normal[1] = u[2] * w[0] - u[0] * w[2];
    normal[2] = u[0] * w[1] - u[1] * w[0];
    float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // A triangle without area has no normal, so the z axis is used, with its sign taken from the
    // height of a; a height of 0 gives -1.
    if (length == 0.0f) {
        normal[0] = 0.0f;
        normal[1] = 0.0f;
        normal[2] = a[2] > 0.0f ? 1.0f : -1.0f;
        return;
    }
    normal[0] /= length;
    normal[1] /= length;
    normal[2] /= length;
}

// Evaluates at (x, y) the plane through three points, also outside their triangle. Heights 1, 3
// and 5 at (0, 0), (2, 0) and (0, 2) give a det of 4 and, at (1, 1), 1 + 12 / 4 = 4. Points on one
// line span no plane, and their mean is returned.
float PlaneInterpolate(float x0, float y0, float z0, float x1, float y1, float z1,
                       float x2, float y2, float z2, float x, float y)
{
    float dx1 = x1 - x0;
    float dy1 = y1 - y0;
    float dx2 = x2 - x0;
    float dy2 = y2 - y0;
    float det = dx1 * dy2 - dx2 * dy1;
    if (det == 0.0f)
        return (z0 + z1 + z2) / 3.0f;
    return z0 + ((x - x0) * ((z1 - z0) * dy2 - (z2 - z0) * dy1) + (y - y0) * ((z2 - z0) * dx1 - (z1 - z0) * dx2)) / det;
}

// Counts the edges crossed by a ray towards larger x; an odd count means inside. The ring must
// repeat its first point at the end and count must include it: a triangle is passed with 4 points.
// stride is the distance between points in floats.
bool PointInPolygon(float x, float y, int count, const float* points, int stride)
{
    if (count < 2 || !points)
        return false;
    bool inside = false;
    for (int e = 0; e < count - 1; ++e) {
        const float* a = points + (e == 0 ? count - 2 : e - 1) * stride;
        const float* b = points + e * stride;
        float xa = a[0], ya = a[1], xb = b[0], yb = b[1];
        // Each edge takes in its lower end but not its upper one, so a vertex shared by two edges
        // isn't counted twice in passing. Horizontal edges never span y, which also keeps the
        // division below from meeting zero.
        bool spans = (y >= ya && y < yb) || (y >= yb && y < ya);
        if (spans && x < xa + (y - ya) * (xb - xa) / (yb - ya))
            inside = !inside;
    }
    return inside;
}

// Points are x and y followed by payloadCount values. The payload of the result is interpolated
// along a alone, so b needs just its two coordinates. A false return leaves result untouched.
bool SegmentIntersection(const float* aStart, const float* aEnd, const float* bStart, const float* bEnd,
                         float* result, int payloadCount, bool acceptAEnds)
{
    double ax = aStart[0], ay = aStart[1], adx = aEnd[0] - ax, ady = aEnd[1] - ay;
    double bx = bStart[0], by = bStart[1], bdx = bEnd[0] - bx, bdy = bEnd[1] - by;
    if ((adx == 0.0 && ady == 0.0) || (bdx == 0.0 && bdy == 0.0))
        return false;
    if (std::fmin(ax, ax + adx) > std::fmax(bx, bx + bdx) || std::fmin(bx, bx + bdx) > std::fmax(ax, ax + adx)
        || std::fmin(ay, ay + ady) > std::fmax(by, by + bdy) || std::fmin(by, by + bdy) > std::fmax(ay, ay + ady))
        return false;
    double denominator = adx * bdy - ady * bdx;
    // Parallel segments give no point, even where they overlap on one line.
    if (denominator == 0.0)
        return false;
    // t is the position along a and u the position along b; both must lie within 0 to 1 for the
    // segments to meet.
    double t = ((bx - ax) * bdy - (by - ay) * bdx) / denominator;
    double u = ((bx - ax) * ady - (by - ay) * adx) / denominator;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
        return false;
    double x = ax + t * adx;
    double y = ay + t * ady;
    // Vertical and horizontal segments fix one coordinate exactly.
    if (adx == 0.0)
        x = ax;
    else if (bdx == 0.0)
        x = bx;
    if (ady == 0.0)
        y = ay;
    else if (bdy == 0.0)
        y = by;
    auto fx = static_cast<float>(x);
    auto fy = static_cast<float>(y);
    // Compared after rounding to float, so that a crossing which rounds onto an end of a is
    // dropped as well.
    if (!acceptAEnds && ((fx == aStart[0] && fy == aStart[1]) || (fx == aEnd[0] && fy == aEnd[1])))
        return false;
    // Measured along the longer component of a, which avoids dividing by a zero or very small one.
    double along = std::fabs(ady) > std::fabs(adx) ? (y - ay) / ady : (x - ax) / adx;
    result[0] = fx;
    result[1] = fy;
    for (int i = 0; i < payloadCount; ++i)
        result[2 + i] = static_cast<float>(aStart[2 + i] + along * (aEnd[2 + i] - aStart[2 + i]));
    return true;
}

namespace {

// A clip record: x, y, then z and the three payload values.
struct ClipPoint {
    float v[6];
    int edge;  // the rectangle edge it lies on
};

struct Clipper {
    // Both arrays belong to the caller and must outlive the clipper.
    const float (*payloads)[3];
    const float (*positions)[3];
    // Counterclockwise from the minimum corner. Edge e runs from corner e to corner e + 1, so
    // edges 0 to 3 are bottom, right, top and left.
    float corners[4][2];
    ClipOutput* out;
    bool overflow = false;

    // Points on the border count as inside.
    bool Inside(const float* p, const float* rect) const
    {
        return p[0] >= rect[0] && p[0] <= rect[2] && p[1] >= rect[1] && p[1] <= rect[3];
    }

    void Record(int index, float record[6]) const
    {
        record[0] = positions[index][0];
        record[1] = positions[index][1];
        record[2] = positions[index][2];
        for (int i = 0; i < 3; ++i)
            record[3 + i] = payloads[index][i];
    }

    // Output vertices hold the payload first and the position after it, the reverse of a record.
    // source is the index of the input vertex, or -1 for a point made by clipping. Once the output
    // is full, further vertices are dropped and overflow makes the caller discard the whole
    // result.
    void Emit(const float record[6], int source)
    {
        if (out->vertexCount == ClipOutput::kMaxVertices) {
            overflow = true;
            return;
        }
        float* v = out->vertices[out->vertexCount];
        v[0] = record[3];
        v[1] = record[4];
        v[2] = record[5];
        v[3] = record[0];
        v[4] = record[1];
        v[5] = record[2];
        out->sources[out->vertexCount++] = source;
    }

    // A corner lies on no triangle edge in general, so its z and payload come from the plane
    // through the three vertices.
    void EmitCorner(int corner)
    {
        float record[6] = {corners[corner][0], corners[corner][1]};
        for (int value = 0; value < 4; ++value) {
            auto at = [&](int i) { return value == 0 ? positions[i][2] : payloads[i][value - 1]; };
            record[2 + value] = PlaneInterpolate(positions[0][0], positions[0][1], at(0), positions[1][0],
                                                 positions[1][1], at(1), positions[2][0], positions[2][1], at(2),
                                                 corners[corner][0], corners[corner][1]);
        }
        Emit(record, -1);
    }

    // Corners from the one after exitEdge up to entryEdge, walking the rectangle.
    void EmitCornersBetween(int exitEdge, int entryEdge)
    {
        // Leaving by edge 1 and returning by edge 3 emits corners 2 and 3; the same edge for both
        // emits none. The condition doesn't change inside the loop, which ends at the break.
        for (int corner = (exitEdge + 1) % 4; exitEdge != entryEdge; corner = (corner + 1) % 4) {
            EmitCorner(corner);
            if (corner == entryEdge)
                break;
        }
    }

    // Crossings of the edge a -> b with the rectangle's edges, nearest to a first.
    int Crossings(const float a[6], const float b[6], ClipPoint found[4]) const
    {
        int count = 0;
        for (int edge = 0; edge < 4; ++edge) {
            float r0[6] = {corners[edge][0], corners[edge][1]};
            float r1[6] = {corners[(edge + 1) % 4][0], corners[(edge + 1) % 4][1]};
            ClipPoint point{};
            // Crossings at the ends of the triangle edge are refused, as an inside vertex is
            // emitted on its own and would otherwise appear twice. The four payload values are z
            // and the three of the caller.
            if (!SegmentIntersection(a, b, r0, r1, point.v, 4, false))
                continue;
            point.edge = edge;
            found[count++] = point;
        }
        auto distance = [&](const ClipPoint& p) {
            return (p.v[0] - a[0]) * (p.v[0] - a[0]) + (p.v[1] - a[1]) * (p.v[1] - a[1]);
        };
        // The edges are tried in index order, which needn't be the order met from a, so a pair may
        // have to be swapped to give entry before exit.
        if (count == 2 && distance(found[1]) < distance(found[0]))
            std::swap(found[0], found[1]);
        return count;
    }
};

}  // namespace

// rect is minimum x, minimum y, maximum x, maximum y. Clipping (1, 1), (5, 1), (1, 5) to 0, 0, 2,
// 2 leaves by the right edge at (2, 1), returns by the top at (1, 2) and adds corner (2, 2)
// between them: four vertices, two triangles. On false both counts are 0.
bool ClipTriangleToRect(const float payloads[3][3], const float positions[3][3], const float rect[4],
                        ClipOutput* out)
{
    out->vertexCount = 0;
    out->triangleCount = 0;
    float minX = std::fmin(positions[0][0], std::fmin(positions[1][0], positions[2][0]));
    float maxX = std::fmax(positions[0][0], std::fmax(positions[1][0], positions[2][0]));
    float minY = std::fmin(positions[0][1], std::fmin(positions[1][1], positions[2][1]));
    float maxY = std::fmax(positions[0][1], std::fmax(positions[1][1], positions[2][1]));
    if (maxX < rect[0] || minX > rect[2] || maxY < rect[1] || minY > rect[3])
        return false;

    Clipper clip{payloads, positions, {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}, {rect[0], rect[3]}},
                 out};
    bool inside[3];
    for (int i = 0; i < 3; ++i)
        inside[i] = clip.Inside(positions[i], rect);
    // A triangle wholly inside is copied with its own vertex order, even when that is clockwise.
    if (inside[0] && inside[1] && inside[2]) {
        for (int i = 0; i < 3; ++i) {
            float record[6];
            clip.Record(i, record);
            clip.Emit(record, i);
        }
        out->triangleCount = 1;
        out->triangles[0][0] = 0;
        out->triangles[0][1] = 1;
        out->triangles[0][2] = 2;
        return true;
    }

    int order[3] = {0, 1, 2};
    float turn = (positions[1][0] - positions[0][0]) * (positions[2][1] - positions[0][1])
                 - (positions[2][0] - positions[0][0]) * (positions[1][1] - positions[0][1]);
    // Clockwise triangles are walked backwards so that their outline runs the same way as the
    // rectangle's corners; otherwise the corners between an exit and an entry would come from the
    // wrong side.
    if (turn < 0.0f) {
        order[1] = 2;
        order[2] = 1;
    }

    bool anyCrossing = false;
    int pendingExit = -1;     // edge of the last exit not yet followed by an entry
    int firstEntryEdge = -1;  // edge of an entry met before any exit
    bool exitSeen = false;
    for (int k = 0; k < 3; ++k) {
        int from = order[k];
        int to = order[(k + 1) % 3];
        float a[6];
        float b[6];
        clip.Record(from, a);
        clip.Record(to, b);
        if (inside[from])
            clip.Emit(a, from);
        ClipPoint found[4];
        int count = clip.Crossings(a, b, found);
        if (count == 0)
            continue;
        ClipPoint* entry = nullptr;
        ClipPoint* exit = nullptr;
        if (inside[from] && !inside[to]) {
            exit = &found[0];
        } else if (!inside[from] && inside[to]) {
            entry = &found[0];
        } else if (!inside[from] && !inside[to]) {
            // An edge passing outside needs two distinct crossings. One that grazes a corner meets
            // two rectangle edges at the same point and cuts nothing off.
            if (count < 2 || (found[0].v[0] == found[1].v[0] && found[0].v[1] == found[1].v[1]))
                continue;
            entry = &found[0];
            exit = &found[1];
        }
        if (entry) {
            anyCrossing = true;
            // The outline left the rectangle earlier, so the corners it went round must be emitted
            // before the new entry point to keep the vertices in order.
            if (pendingExit >= 0)
                clip.EmitCornersBetween(pendingExit, entry->edge);
            else if (!exitSeen && firstEntryEdge < 0)
                firstEntryEdge = entry->edge;
            pendingExit = -1;
            clip.Emit(entry->v, -1);
        }
        if (exit) {
            anyCrossing = true;
            exitSeen = true;
            clip.Emit(exit->v, -1);
            pendingExit = exit->edge;
        }
    }
    // When the walk began outside, the last exit belongs to the first entry, and the corners
    // between them can be added just once the loop is over.
    if (pendingExit >= 0 && firstEntryEdge >= 0)
        clip.EmitCornersBetween(pendingExit, firstEntryEdge);

    // With no crossing and no vertex inside, the rectangle lies either within the triangle or
    // apart from it. Its centre decides, and in the first case the whole rectangle is the result.
    if (!anyCrossing && !inside[0] && !inside[1] && !inside[2]) {
        float ring[8] = {positions[0][0], positions[0][1], positions[1][0], positions[1][1],
                         positions[2][0], positions[2][1], positions[0][0], positions[0][1]};
        if (PointInPolygon((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, 4, ring, 2)) {
            for (int corner = 0; corner < 4; ++corner)
                clip.EmitCorner(corner);
        }
    }
    if (clip.overflow || out->vertexCount < 3) {
        out->vertexCount = 0;
        return false;
    }
    // The clipped outline is convex, so a fan from vertex 0 covers it: five vertices give 0 1 2, 0
    // 2 3 and 0 3 4.
    out->triangleCount = out->vertexCount - 2;
    for (int i = 0; i < out->triangleCount; ++i) {
        out->triangles[i][0] = 0;
        out->triangles[i][1] = i + 1;
        out->triangles[i][2] = i + 2;
    }
    return true;
}
