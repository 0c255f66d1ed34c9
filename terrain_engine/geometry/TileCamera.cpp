/*
 * Builds the matrix that takes a tile's local coordinates to the eye, choosing the chain of turns,
 * shifts and scales by camera mode. The tile's offset from the camera is resolved along the
 * camera's own east, north and up axes. Roll, pitch and the side rotation affect the 3D modes
 * only.
 */
#include "terrain_engine/geometry/TileCamera.h"

#include <cmath>

#include "terrain_engine/geometry/EngineMatrix.h"
#include "terrain_engine/geometry/SphereGeometry.h"

namespace {

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void RotateXRad(EngineMatrix& m, double a)
{
    m.RotateX(std::cos(a), std::sin(a));
}

}  // namespace

bool TileModelView(const TileCamera& camera, const TileFrame& frame, double sideCos, double sideSin, float out[16])
{
    // Subtracted in double: near 6368000 a float moves in steps of 0.5 m.
    const double d[3] = {frame.origin[0] - camera.position[0], frame.origin[1] - camera.position[1],
                         frame.origin[2] - camera.position[2]};
    EngineMatrix m;
    switch (camera.mode) {
    case 0:
    case 1:
        if (sideCos != 1.0)
            m.RotateY(sideCos, sideSin);
        m.RotateZRad(camera.roll);
        RotateXRad(m, -camera.pitch);
        m.RotateYRad(camera.heading);
        // Here y is up and north is -z, hence the order and the minus sign.
        m.Translate(Dot(camera.east, d), Dot(camera.up, d), -Dot(camera.north, d));
        // These three turns carry the tile's axes to the camera's. They cancel when the camera is
        // at the tile's centre longitude and latitude.
        RotateXRad(m, camera.latitude);
        m.RotateZRad(camera.longitude - frame.centreLonRad);
        RotateXRad(m, -frame.centreLatRad);
        RotateXRad(m, -M_PI / 2);
        break;
    case 2:
        // metresPerPixel must not be zero.
        m.ScaleX(1.0 / camera.metresPerPixel);
        m.ScaleY(1.0 / camera.metresPerPixel);
        m.ScaleZ(1.0 / camera.metresPerPixel);
        m.Translate(0, 0, -8880);
        m.RotateZRad(camera.heading);
        m.Translate(Dot(camera.east, d), Dot(camera.north, d), Dot(camera.up, d));
        RotateXRad(m, camera.latitude);
        m.RotateYRad(frame.centreLonRad - camera.longitude);
        RotateXRad(m, -frame.centreLatRad);
        break;
    case 3: {
        const double scale = 1.0 / (camera.degreesPerPixel * 1024);
        m.RotateZRad(camera.heading);
        // A degree of longitude narrows with latitude: at 60 degrees x is scaled by half.
        m.ScaleX(std::cos(camera.latitude) * scale);
        m.ScaleY(scale);
        m.ScaleZ(scale);
        // The tile's centre is in degrees, the camera in radians.
        m.Translate(frame.centreLon - camera.longitude * kRadiansToDegrees,
                    frame.centreLat - camera.latitude * kRadiansToDegrees, 0);
        break;
    }
    default:
        return false;
    }
    m.StoreFloats(out);
    return true;
}
