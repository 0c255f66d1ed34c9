#pragma once

#include "pelindor/aerodata/Ellipsoid.h"

// A Transverse Mercator grid: its ellipsoid, origin, false origin and scale.
// The projection uses Krüger's series to the sixth power of the third
// flattening, which keeps it within a millimetre several thousand kilometres
// from the central meridian, far beyond any grid's area.
class TransverseMercator {
public:
    TransverseMercator(const Ellipsoid& ellipsoid, double originLatitude, double centralMeridian,
        double falseEasting, double falseNorthing, double scale);

    // Degrees in, metres out.
    void forward(double latitude, double longitude, double& easting, double& northing) const;
    // Metres in, degrees out.
    void inverse(double easting, double northing, double& latitude, double& longitude) const;

    // The same grid with another central meridian and false northing (UTM zones).
    TransverseMercator withCentralMeridian(double centralMeridian, double falseNorthing) const;

private:
    // Unscaled grid coordinates (ξ, η) of a point relative to the central meridian, radians.
    void conformal(double latitude, double deltaLongitude, double& xi, double& eta) const;

    Ellipsoid ellipsoid_;
    double originLatitude_;
    double centralMeridian_;
    double falseEasting_;
    double falseNorthing_;
    double scale_;
    double rectifyingRadius_;   // A, the meridian arc per radian of rectifying latitude
    double alpha_[6];
    double beta_[6];
    double originNorthing_;     // k0·A·ξ at the origin latitude
};
