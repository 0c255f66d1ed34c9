// Camera queries of a view, answered from the camera of the last frame.
#include <algorithm>
#include <cmath>

#include "terrain_engine/geometry/EngineMatrix.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/terrain/TerrainView.h"

// Answers questions about the camera from m_appliedState: where compass headings fall across a
// field of view, and which matrix places an object at a longitude, latitude and height before the
// camera. Both return 0 without writing when the arguments they check are unusable.
// FreeTileTexPixels uses no camera: it goes through a draw record to one texture layer of a source
// tile and frees its pixels.
int TerrainView::ProjectHeadings(float fieldOfView, const float* headings, int count, float* positions, char* visible)
{
    if (fieldOfView <= 0 || fieldOfView > 179 || count < 1 || !headings || !positions || !visible)
        return 0;
    const float toRadians = static_cast<float>(kDegreesToRadians);
    if (fieldOfView != m_headingFieldOfView) {
        m_headingFieldOfView = fieldOfView;
        m_headingTangent = std::tan(fieldOfView * 0.5f * toRadians);
    }
    const float heading = static_cast<float>(m_appliedState.heading);
    for (int i = 0; i < count; ++i) {
        // One turn is enough while both headings lie in 0 to 360: 350 seen from a camera at 10
        // gives 340, which becomes -20.
        float d = headings[i] - heading;
        if (d < -180)
            d += 360;
        else if (d > 180)
            d -= 360;
        // The tangent grows without bound towards 90 degrees and changes sign beyond it, so such
        // headings get a fixed place off their side.
        if (d < -89 || d > 89) {
            positions[i] = d < 0 ? -2 : 2;
            visible[i] = 0;
            continue;
        }
        // 0 is the left edge, 0.5 the middle and 1 the right edge. With a 90 degree field, 45
        // degrees to the right gives 1 * 0.5 / 1 + 0.5 = 1.
        const float x = std::clamp(std::tan(d * toRadians) * 0.5f / m_headingTangent + 0.5f, -2.0f, 2.0f);
        positions[i] = x;
        visible[i] = x >= 0 && x <= 1;
    }
    return 1;
}

int TerrainView::GetLocalMV(double longitude, double latitude, double height, const double angles[3], bool second,
                            double* outDouble, float* outFloat) const
{
    if (!outDouble && !outFloat)
        return 0;
    const TerrainViewState& s = m_appliedState;
    const TileCamera& c = s.camera;
    EngineMatrix m;
    m.RotateZ(std::cos(c.roll), std::sin(c.roll));
    m.RotateX(std::cos(c.pitch), -std::sin(c.pitch));
    m.RotateY(std::cos(c.heading), std::sin(c.heading));
    // The chain runs from the camera to the earth's centre, turns to the object's longitude and
    // latitude, then goes out to its height. The order matters, as rotations and translations do
    // not commute.
    m.Translate(0, -(kEarthRadius + s.altitude), 0);
    m.RotateX(std::cos(c.latitude), std::sin(c.latitude));
    m.RotateZDeg(-(longitude - s.longitude));
    m.RotateXDeg(-latitude);
    m.Translate(0, height + kEarthRadius, 0);
    if (second) {
        m.RotateYDeg(-angles[0]);
        m.RotateXDeg(angles[1]);
        m.RotateZDeg(angles[2]);
    } else {
        // A quarter turn about X (cosine 0, sine -1), after which the first angle turns about Z
        // where the other branch uses Y.
        m.RotateX(0, -1);
        m.RotateZDeg(-angles[0]);
        m.RotateXDeg(angles[1]);
        m.RotateYDeg(angles[2]);
    }
    for (int i = 0; i < 16 && outDouble; ++i)
        outDouble[i] = m.m[i];
    if (outFloat)
        m.StoreFloats(outFloat);
    return 1;
}

int FreeTileTexPixels(szrViewTile* record, int level, int layer)
{
    if (!record || record->view < 0 || level < 0 || level > 15 || layer < 0 || layer >= CzrTile::kLayers)
        return 0;
    // The level picks an entry of the record's source tiles, which need not be the record's own
    // level, and the entry may be null.
    CzrTile* tile = record->source[level];
    if (!tile || !tile->layers[layer])
        return 0;
    return tile->layers[layer]->FreePixels() ? 1 : 0;
}
