#pragma once

// The engine's earth is a sphere. Angles are degrees: longitude east and
// latitude north positive, bearings clockwise from north.

constexpr double kEarthRadius = 6368000.0;
constexpr double kMetresPerDegree = 111142.5667669989;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

bool GeoDestination(double longitude, double latitude, double bearing, double distance,
                    double* longitudeOut, double* latitudeOut);
double GreatCircleDistance(double longitude1, double latitude1, double longitude2, double latitude2);
double InitialBearing(double longitude1, double latitude1, double longitude2, double latitude2);
// a - b brought into [-180, 180] by one step of 360.
float AngleDifference(float a, float b);
int RoundHalfAway(double x);
void NormalizeVector(float v[3]);
void TriangleNormal(const float a[3], const float b[3], const float c[3], float normal[3]);
float PlaneInterpolate(float x0, float y0, float z0, float x1, float y1, float z1,
                       float x2, float y2, float z2, float x, float y);
// Even-odd test against a closed ring whose last entry repeats the first;
// entries are stride floats apart, x then y.
bool PointInPolygon(float x, float y, int count, const float* points, int stride);
// Segments are records of x, y and then payloadCount values. The result is the
// crossing's x, y and the payload interpolated along A.
bool SegmentIntersection(const float* aStart, const float* aEnd, const float* bStart, const float* bEnd,
                         float* result, int payloadCount, bool acceptAEnds);

// The part of a triangle inside a rectangle (minx, miny, maxx, maxy) as a fan.
struct ClipOutput {
    static constexpr int kMaxVertices = 7;
    int vertexCount = 0;
    float vertices[kMaxVertices][6];  // p0, p1, p2, x, y, z
    int sources[kMaxVertices];        // 0 to 2 for a triangle vertex, -1 for a new point
    int triangleCount = 0;
    int triangles[kMaxVertices - 2][3];
};
bool ClipTriangleToRect(const float payloads[3][3], const float positions[3][3], const float rect[4],
                        ClipOutput* out);
