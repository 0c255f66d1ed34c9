/*
 * Keeps a fixed array of image markers and works out per camera where each label lands on screen.
 * A marker is created, given an image, placed by Compute and then read out through GetList as a
 * draw record. Sorting is spread over the scans: each step swaps at most one neighbouring pair, so
 * markers change slots and a pointer to one holds only until the next scan. Textures no longer
 * wanted go to the shared pool under their size and format.
 */
#include "terrain_engine/markers/TopoSet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "terrain_engine/geometry/EngineMatrix.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/geometry/TileProjection.h"
#include "terrain_engine/texture/CZRList.h"

namespace {

// Marker ids are unique across every set of every engine.
std::atomic<int32_t> g_nextId{0};

bool Before(const TopoMarker& a, const TopoMarker& b)
{
    if (a.Used() != b.Used())
        return a.Used();
    if (a.priority != b.priority)
        return a.priority < b.priority;
    return a.distance < b.distance;
}

// The key is built from the marker's current texture size, so callers do this before overwriting
// texW, texH and format.
void HandToPool(TopoMarker& m)
{
    if (m.glName != 0 && m.pool) {
        const int32_t key[4] = {m.texW, m.texH, m.format, -1};
        m.pool->Append(static_cast<int32_t>(m.glName), key);
    }
    m.glName = 0;
}

}  // namespace

void TopoMarker::Reset()
{
    lon = lat = alt = 0;
    altF = 0;
    cosLat = 1;
    sinLat = 0;
    id = -1;
    priority = 0;
    HandToPool(*this);
    texW = texH = imgW = imgH = format = 0;
    pixels = nullptr;
    pixelsChanged = 0;
    distance = bearing = poleHeight = 0;
    std::fill(poleMatrix, poleMatrix + 16, 0.0f);
    visible = inView = hidden = 0;
    left = bottom = right = top = 0;
    depth = 0;
    fade = 0;
}

bool TopoMarker::SetImage(int textureWidth, int textureHeight, int pixelFormat, const uint8_t* imagePixels,
                          int imageWidth, int imageHeight)
{
    // Checked before any field changes, so a refused call leaves the old image in place.
    if (textureWidth <= 0 || textureHeight <= 0 || pixelFormat <= 0 || !imagePixels || imageWidth <= 0
        || imageHeight <= 0)
        return false;
    if (pixelFormat == format && textureWidth == texW && textureHeight == texH)
        pixelsChanged = 1;  // the renderer refills the texture it has
    else
        HandToPool(*this);
    texW = textureWidth;
    texH = textureHeight;
    format = pixelFormat;
    pixels = imagePixels;
    imgW = imageWidth;
    imgH = imageHeight;
    return true;
}

TopoSet::TopoSet(int capacity, CZRList* pool) : m_markers(static_cast<size_t>(std::clamp(capacity, 1, kMaxMarkers)))
{
    for (TopoMarker& m : m_markers) {
        // Reset returns a non-zero glName to the pool, so both fields must be set before it runs.
        m.glName = 0;
        m.pool = pool;
        m.Reset();
    }
}

// The pool must outlive the set, because markers hand their textures back here.
TopoSet::~TopoSet()
{
    for (auto m = m_markers.rbegin(); m != m_markers.rend(); ++m)
        m->Reset();
}

void TopoSet::Order(int i)
{
    if (i > 0 && i < Capacity() && Before(m_markers[static_cast<size_t>(i)], m_markers[static_cast<size_t>(i - 1)]))
        std::swap(m_markers[static_cast<size_t>(i)], m_markers[static_cast<size_t>(i - 1)]);
}

int TopoSet::NewTopo(double lon, double lat, double alt, int priority)
{
    // Scans walk back to front; each step orders the pair ahead of it, so nothing is met twice or missed.
    for (int i = Capacity() - 1; i >= 0; --i) {
        // The swap also carries free slots towards the end: in an empty set of 5 the first marker
        // takes slot 4, and the next call moves it to slot 3 and takes slot 4 itself.
        Order(i);
        TopoMarker& m = m_markers[static_cast<size_t>(i)];
        if (m.Used())
            continue;
        m.Reset();
        m.id = g_nextId.fetch_add(1);
        m.lon = lon;
        m.lat = lat;
        m.cosLat = std::cos(lat * kDegreesToRadians);
        m.sinLat = std::sin(lat * kDegreesToRadians);
        m.alt = alt;
        m.altF = static_cast<float>(alt);
        m.priority = priority;
        return m.id;
    }
    return -1;
}

TopoMarker* TopoSet::FindFromEnd(int id)
{
    for (int i = Capacity() - 1; i >= 0; --i) {
        Order(i);
        // Free slots carry id -1, so that value must not match.
        if (id != -1 && m_markers[static_cast<size_t>(i)].id == id)
            return &m_markers[static_cast<size_t>(i)];
    }
    return nullptr;
}

const TopoMarker* TopoSet::Find(int id) const
{
    for (const TopoMarker& m : m_markers) {
        if (id != -1 && m.id == id)
            return &m;
    }
    return nullptr;
}

int TopoSet::DefTopo(int id, int texW, int texH, int format, const uint8_t* pixels, int imgW, int imgH)
{
    TopoMarker* m = FindFromEnd(id);
    return m && m->SetImage(texW, texH, format, pixels, imgW, imgH) ? 1 : 0;
}

int TopoSet::DelTopo(int id)
{
    TopoMarker* m = FindFromEnd(id);
    if (!m)
        return 0;
    m->Reset();
    return 1;
}

void TopoSet::ComputeMarker(TopoMarker& m, const TopoCamera& c, const float cameraMatrix[16], const double screen[4])
{
    m.visible = m.inView = m.hidden = 0;
    m.distance = static_cast<float>(GreatCircleDistance(c.lon, c.lat, m.lon, m.lat));
    m.bearing = static_cast<float>(InitialBearing(c.lon, c.lat, m.lon, m.lat));
    // Each priority step takes 8 percent of the distance off the pole: at 10 km and equal
    // altitude, priority 0 gives 1000 m, priority 1 gives 200 m, and priority 2 would be negative
    // and is held at 25.
    m.poleHeight = std::max(25.0f, static_cast<float>(c.alt - m.altF) + m.distance * (0.1f - 0.08f * m.priority));
    const float turn = AngleDifference(static_cast<float>(c.heading), m.bearing);
    // These cases leave fade untouched, whereas a point that fails to project or falls outside the
    // screen area resets it to 0.
    if (turn < -85 || turn > 85 || m.texW <= 0 || m.texH <= 0 || m.format <= 0 || (!m.pixels && m.glName == 0))
        return;
    EngineMatrix pole;
    pole.LoadFloats(cameraMatrix);
    // Turns from the camera's meridian to the marker's longitude and latitude, climbs to its
    // altitude, then tips the axes so that the pole runs along z and its top is (0, 0,
    // poleHeight).
    pole.RotateZDeg(-(m.lon - c.lon));
    pole.RotateX(m.cosLat, -m.sinLat);
    pole.Translate(0, m.alt + kEarthRadius, 0);
    pole.RotateX(0, -1);
    pole.RotateZDeg(-m.bearing);
    const double roll = c.roll * kDegreesToRadians;
    pole.RotateY(std::cos(roll), std::sin(roll));
    pole.StoreFloats(m.poleMatrix);
    const float top[3] = {0, 0, m.poleHeight};
    float clip[4];
    if (!ProjectTopoPoint(c.projection, m.poleMatrix, top, clip)) {
        m.fade = 0;
        return;
    }
    m.visible = 1;
    // Half the image in units of the -1 to 1 screen range: 60 pixels on a width of 1000 give 0.06,
    // so a centre at 0 puts left at 470 and right at 530.
    const double hx = static_cast<double>(m.imgW) / c.width, hy = static_cast<double>(m.imgH) / c.height;
    if (clip[0] < screen[0] + hx || clip[0] > screen[2] - hx || clip[1] < screen[1] + hy || clip[1] > screen[3] - hy) {
        m.visible = 0;
        m.fade = 0;
        return;
    }
    m.inView = 1;
    m.left = RoundHalfAway((clip[0] + 1 - hx) * c.width * 0.5);
    m.bottom = RoundHalfAway((clip[1] + 1 - hy) * c.height * 0.5);
    m.right = m.left + m.imgW;
    m.top = m.bottom + m.imgH;
    m.depth = (clip[2] + 1) * 0.5f;
}

int TopoSet::Compute(const TopoCamera& c)
{
    if (c.width < 1 || c.height < 1 || !c.projection)
        return 0;
    EngineMatrix camera;
    const double roll = c.roll * kDegreesToRadians, pitch = c.pitch * kDegreesToRadians;
    const double heading = c.heading * kDegreesToRadians, lat = c.lat * kDegreesToRadians;
    camera.RotateZ(std::cos(roll), std::sin(roll));
    camera.RotateX(std::cos(pitch), -std::sin(pitch));
    camera.RotateY(std::cos(heading), std::sin(heading));
    camera.Translate(0, -(kEarthRadius + c.alt), 0);
    // Longitude is absent here because each marker turns by its difference from the camera's.
    camera.RotateX(std::cos(lat), std::sin(lat));
    float cameraMatrix[16];
    camera.StoreFloats(cameraMatrix);
    double screen[4] = {-1, -1, 1, 1};
    if (c.margins) {
        screen[0] = 2.0 * c.margins[0] / c.width - 1;
        screen[1] = 2.0 * c.margins[1] / c.height - 1;
        screen[2] = 1 - 2.0 * c.margins[2] / c.width;
        screen[3] = 1 - 2.0 * c.margins[3] / c.height;
    }
    for (int i = 0; i < Capacity(); ++i) {
        TopoMarker& m = m_markers[static_cast<size_t>(i)];
        if (m.Used())
            ComputeMarker(m, c, cameraMatrix, screen);
        // Runs after the marker's distance is refreshed, and moves a better marker up one slot per
        // call, so a new order may take several frames to settle.
        Order(i);
    }
    for (size_t j = 0; j < m_markers.size(); ++j) {
        TopoMarker& m = m_markers[j];
        if (!m.Used() || !m.visible)
            continue;
        // Markers ahead have already set hidden on this one by now, so one front-to-back pass is
        // enough; fade moves at most one step per call.
        m.fade = !m.inView || m.hidden ? std::max(0, m.fade - 1) : std::min(32, m.fade + 1);
        for (size_t k = j + 1; k < m_markers.size(); ++k) {
            TopoMarker& other = m_markers[k];
            // Touching edges count as overlap, and a label that is itself hidden still hides those
            // after it.
            if (other.Used() && other.visible && other.left <= m.right && other.right >= m.left
                && other.bottom <= m.top && other.top >= m.bottom)
                other.hidden = 1;
        }
    }
    return 1;
}

int TopoSet::GetList(szrTopo* record, int* cursor)
{
    if (!record || !cursor)
        return 0;
    // A cursor of -1 starts at the back, so the most important markers come out last; the walk
    // ends with the cursor at 0, where further calls keep returning 0.
    int position = *cursor == -1 ? Capacity() : *cursor;
    while (--position >= 0) {
        Order(position);
        TopoMarker& m = m_markers[static_cast<size_t>(position)];
        if (!m.Used())
            continue;
        *record = szrTopo{};
        record->id = m.id;
        record->priority = m.priority;
        record->lon = m.lon;
        record->lat = m.lat;
        record->alt = m.alt;
        record->texW = m.texW;
        record->texH = m.texH;
        record->format = m.format;
        // Points into the slot, letting the renderer store a texture name there; a later
        // reordering can put another marker behind this address.
        record->glName = &m.glName;
        record->pixels = m.pixels;
        record->pixelsChanged = m.pixelsChanged;
        record->visible = m.visible;
        record->inView = m.inView;
        record->hidden = m.hidden;
        record->distance = m.distance;
        record->bearing = m.bearing;
        record->poleHeight = m.poleHeight;
        record->alpha = m.fade / 32.0f;
        if (m.visible) {
            // Cleared only for a visible marker, after the copy above, so a refill request waits
            // until the marker can be drawn.
            m.pixelsChanged = 0;
            std::copy(m.poleMatrix, m.poleMatrix + 16, record->poleMatrix);
            // The image may fill just part of its texture: 60 of 64 columns gives s = 0.9375.
            const float s = static_cast<float>(m.imgW) / m.texW, t = static_cast<float>(m.imgH) / m.texH;
            const float l = static_cast<float>(m.left), r = static_cast<float>(m.right);
            const float b = static_cast<float>(m.bottom), tp = static_cast<float>(m.top);
            const float quad[4][6] = {{l, b, m.depth, 0, 0, 0}, {r, b, m.depth, s, 0, 0},
                                      {l, tp, m.depth, 0, t, 0}, {r, tp, m.depth, s, t, 0}};
            std::copy(&quad[0][0], &quad[0][0] + 24, &record->quad[0][0]);
            // The corners run bottom left, bottom right, top left, top right; both triangles wind
            // counterclockwise with y up.
            const uint8_t indices[6] = {0, 1, 3, 0, 3, 2};
            std::copy(indices, indices + 6, record->indices);
        }
        *cursor = position;
        return 1;
    }
    *cursor = 0;
    return 0;
}
