#include "pelindor/aerodata/Ellipsoid.h"

#include <cmath>

const Ellipsoid kWGS84 = Ellipsoid::make(6378137.0, 6356752.314245179);
const Ellipsoid kAiry1830 = Ellipsoid::make(6377563.396, 6356256.909237285);
const Ellipsoid kInternational1924 = Ellipsoid::make(6378388.0, 6356911.9461279465);
const Ellipsoid kAiryModified1849 = Ellipsoid::make(6377340.189, 6356034.447458584);
const Ellipsoid kBessel1841 = Ellipsoid::make(6377397.155, 6356078.963);

double Ellipsoid::nu(double latitude) const
{
    const double s = std::sin(latitude);
    return a / std::sqrt(1.0 - e2 * s * s);
}

double Ellipsoid::eccentricity() const
{
    return std::sqrt(e2);
}
