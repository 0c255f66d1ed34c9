/*
 * Moves positions between two ellipsoids with a seven-parameter shift. Both directions share one
 * routine: latitude and longitude become Cartesian coordinates at height zero, are scaled, rotated
 * and translated, and are then turned back into angles on the target ellipsoid, dropping the
 * resulting height.
 */
#include "pelindor/aerodata/DatumShift.h"

#include <cmath>

namespace {

constexpr double kDegree = M_PI / 180.0;

}  // namespace

const DatumShift kWGS84ToAiry1830(kWGS84, kAiry1830, -446.448, 125.157, -542.06, 20.4894, -0.1502, -0.247, -0.8421);
const DatumShift kWGS84ToAiryModified(kWGS84, kAiryModified1849, -482.53, 130.596, -564.557, -8.15, 1.042, 0.214, 0.631);
// Defined towards WGS84, unlike the others, so reaching the local datum takes reverse here.
const DatumShift kNZGD49ToWGS84(kInternational1924, kWGS84, 59.47, -5.04, 187.44, -4.5993, 0.47, -0.1, 1.024);
const DatumShift kWGS84ToBessel1841(kWGS84, kBessel1841, -414.0978567149, -41.3381489658, -603.0627177516, 0.0,
    0.8550434314, -2.1413465185, 7.0227209516);

void DatumShift::forward(double latitude, double longitude, double& outLatitude, double& outLongitude) const
{
    apply(from_, to_, 1.0, parameters_, latitude, longitude, outLatitude, outLongitude);
}

void DatumShift::reverse(double latitude, double longitude, double& outLatitude, double& outLongitude) const
{
    // Swapping ellipsoids and negating the parameters undoes forward closely, but not exactly.
    apply(to_, from_, -1.0, parameters_, latitude, longitude, outLatitude, outLongitude);
}

void DatumShift::apply(const Ellipsoid& from, const Ellipsoid& to, double sign, const double* p,
    double latitude, double longitude, double& outLatitude, double& outLongitude)
{
    const double phi = latitude * kDegree, lambda = longitude * kDegree;
    const double nu = from.nu(phi);
    const double x = nu * std::cos(phi) * std::cos(lambda);
    const double y = nu * std::cos(phi) * std::sin(lambda);
    const double z = nu * (1 - from.e2) * std::sin(phi);

    const double tx = sign * p[0], ty = sign * p[1], tz = sign * p[2];
    // Parts per million: 20.4894 gives 1.0000204894.
    const double m = 1 + sign * p[3] * 1e-6;
    const double rx = sign * p[4], ry = sign * p[5], rz = sign * p[6];
    // Small-angle rotation, valid only for tiny angles in radians.
    const double x2 = m * (x - rz * y + ry * z) + tx;
    const double y2 = m * (y + rz * x - rx * z) + ty;
    const double z2 = m * (z + rx * y - ry * x) + tz;

    const double r = std::hypot(x2, y2);
    double phi2 = std::atan(z2 / (r * (1 - to.e2)));
    // The first guess is exact only on the ellipsoid's surface; these passes correct for the
    // height the shift introduced.
    for (int i = 0; i < 3; ++i)
        phi2 = std::atan((z2 + to.e2 * to.nu(phi2) * std::sin(phi2)) / r);
    outLatitude = phi2 / kDegree;
    outLongitude = std::atan2(y2, x2) / kDegree;
}
