#pragma once

#include "pelindor/aerodata/Ellipsoid.h"

// A seven-parameter Helmert shift (position-vector rule) between the datums
// of two ellipsoids, heights taken as 0 on the source.
class DatumShift {
public:
    // Translations in metres, scale in parts per million, rotations in arc-seconds.
    constexpr DatumShift(const Ellipsoid& from, const Ellipsoid& to, double tx, double ty, double tz,
        double s, double rx, double ry, double rz)
        : from_(from)
        , to_(to)
        , parameters_ {tx, ty, tz, s, rx * kArcSecond, ry * kArcSecond, rz * kArcSecond}
    {
    }

    // From the first ellipsoid to the second; degrees.
    void forward(double latitude, double longitude, double& outLatitude, double& outLongitude) const;
    // Back, with all seven values negated.
    void reverse(double latitude, double longitude, double& outLatitude, double& outLongitude) const;

private:
    static constexpr double kArcSecond = 4.84813681109536e-6;

    static void apply(const Ellipsoid& from, const Ellipsoid& to, double sign, const double* p,
        double latitude, double longitude, double& outLatitude, double& outLongitude);

    Ellipsoid from_;
    Ellipsoid to_;
    double parameters_[7];  // tx, ty, tz (m), s (ppm), rx, ry, rz (radians)
};

extern const DatumShift kWGS84ToAiry1830;
extern const DatumShift kWGS84ToAiryModified;
extern const DatumShift kNZGD49ToWGS84;
extern const DatumShift kWGS84ToBessel1841;
