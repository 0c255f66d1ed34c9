/*
 * Turns a camera's attitude and the sun's angles into sun and sky rotation matrices for up to
 * three views. Views that are not computed stay identities, as does the sun's matrix without a sun
 * mode of 1 to 3.
 */
#include "terrain_engine/terrain/SunSkyMatrices.h"

#include <cmath>

#include "terrain_engine/geometry/EngineMatrix.h"
#include "terrain_engine/geometry/SphereGeometry.h"

namespace {

// Fixed turns of sun modes 2 and 3. Neither pair is the cosine and sine of
// one angle; the lighting was tuned with exactly these values.
constexpr double kFixedTiltCos = 0.5, kFixedTiltSin = -0.707;
constexpr double kFixedTurnCos = 0.707, kFixedTurnSin = 0.5;

void CosSin(double degrees, double* c, double* s)
{
    *c = std::cos(degrees * kDegreesToRadians);
    *s = std::sin(degrees * kDegreesToRadians);
}

}  // namespace

void SunSkyMatrices::Compute(const SunSkyCamera& camera)
{
    double ch, sh, cp, sp, cr, sr, csh, ssh, csp, ssp;
    CosSin(camera.heading, &ch, &sh);
    CosSin(camera.pitch, &cp, &sp);
    CosSin(camera.roll, &cr, &sr);
    CosSin(camera.sunHeading, &csh, &ssh);
    CosSin(camera.sunPitch, &csp, &ssp);
    sunValid = camera.sunMode >= 1 && camera.sunMode <= 3;
    const EngineMatrix identity;
    for (int v = 0; v < 3; ++v) {
        identity.StoreFloats(sun[v]);
        identity.StoreFloats(sky[v]);
    }
    const int views = camera.is3D && camera.sideViews ? 3 : 1;
    for (int v = 0; v < views; ++v) {
        EngineMatrix s, k;
        if (!camera.is3D) {
            if (camera.sunMode == 1) {
                s.RotateZ(ch, sh);
                // Cosine and sine are swapped, which makes the angle 90 degrees minus the sun's
                // heading: at heading 90 the pair is (1, 0), no turn, and at 180 it is (0, -1).
                s.RotateZ(ssh, csh);
                // The sky is copied here because it follows the sun's heading but must not take
                // the tilt by the sun's pitch added next.
                k = s;
                s.RotateY(csp, -ssp);
            } else if (camera.sunMode == 2 || camera.sunMode == 3) {
                if (camera.sunMode == 2)
                    s.RotateZ(-1, 0);
                k = s;
                s.RotateY(kFixedTiltCos, kFixedTiltSin);
            } else {
                k.RotateZ(ch, sh);
                k.RotateZ(0, -1);
            }
        } else {
            // As the first factor, the side turn acts after all the others, about the viewer's own
            // vertical.
            if (v > 0)
                s.RotateY(camera.sideCos, v == 1 ? -camera.sideSin : camera.sideSin);
            s.RotateZ(cr, sr);
            s.RotateX(cp, -sp);
            if (camera.sunMode == 1) {
                s.RotateY(ch, sh);
                s.RotateY(ssh, csh);
                k = s;
                s.RotateZ(csp, ssp);
            } else if (camera.sunMode == 2 || camera.sunMode == 3) {
                if (camera.sunMode == 2)
                    s.RotateY(-1, 0);
                k = s;
                s.RotateZ(kFixedTurnCos, kFixedTurnSin);
            } else {
                s.RotateY(ch, sh);
                k = s;
            }
            k.RotateY(0, -1);
        }
        if (sunValid)
            s.StoreFloats(sun[v]);
        k.StoreFloats(sky[v]);
    }
}
