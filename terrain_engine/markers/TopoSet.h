#pragma once

#include <cstdint>
#include <vector>

class CZRList;

// A labelled point of the 3D scene: a small image drawn on screen on top of a
// pole standing at a geographic position.
struct TopoMarker {
    double lon, lat, alt;
    float altF;
    double cosLat, sinLat;
    int32_t id;
    int32_t priority;  // smaller is more important
    uint32_t glName;
    int32_t texW, texH;
    int32_t imgW, imgH;
    int32_t format;
    const uint8_t* pixels;  // the caller's, not owned
    uint8_t pixelsChanged;
    float distance;  // metres from the camera
    float bearing;   // degrees from the camera
    float poleHeight;
    float poleMatrix[16];
    uint8_t visible, inView, hidden;
    int32_t left, bottom, right, top;
    float depth;
    int32_t fade;  // 0..32
    CZRList* pool;

    void Reset();
    bool SetImage(int textureWidth, int textureHeight, int pixelFormat, const uint8_t* imagePixels, int imageWidth,
                  int imageHeight);
    bool Used() const { return id != -1; }
};

// The camera of a marker computation.
struct TopoCamera {
    double lon, lat, alt;
    double heading, pitch, roll;  // degrees
    int width, height;            // pixels
    const float* projection;
    const int32_t* margins;  // left, bottom, right, top pixels, or null
};

// A marker as the renderer draws it.
struct szrTopo {
    int32_t id;
    int32_t priority;
    double lon, lat, alt;
    int32_t texW, texH, format;
    uint32_t* glName;
    const uint8_t* pixels;
    uint8_t pixelsChanged;
    uint8_t visible, inView, hidden;
    float distance, bearing, poleHeight, alpha;
    float poleMatrix[16];  // visible markers only, like the quad
    float quad[4][6];      // x, y, z, s, t, 0 in pixels
    uint8_t indices[6];
};

// A fixed number of markers kept sorted as they are scanned (used first, then
// by priority, then by distance), placed on screen per camera, faded in and
// out, and hidden behind more important labels they overlap.
class TopoSet
{
public:
    static constexpr int kMaxMarkers = 250;

    TopoSet(int capacity, CZRList* pool);
    ~TopoSet();
    TopoSet(const TopoSet&) = delete;
    TopoSet& operator=(const TopoSet&) = delete;

    int Capacity() const { return static_cast<int>(m_markers.size()); }
    int NewTopo(double lon, double lat, double alt, int priority);
    int DefTopo(int id, int texW, int texH, int format, const uint8_t* pixels, int imgW, int imgH);
    int DelTopo(int id);
    int Compute(const TopoCamera& camera);
    int GetList(szrTopo* record, int* cursor);
    const TopoMarker* Find(int id) const;

private:
    TopoMarker* FindFromEnd(int id);
    // One bubble-sort step on the pair (i - 1, i).
    void Order(int i);
    void ComputeMarker(TopoMarker& m, const TopoCamera& camera, const float cameraMatrix[16], const double screen[4]);

    std::vector<TopoMarker> m_markers;
};
