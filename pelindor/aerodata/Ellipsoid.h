#pragma once

// An ellipsoid of revolution given by its semi-axes (metres), with the
// quantities the projections and datum shifts derive from them.
struct Ellipsoid {
    double a;
    double b;
    double e2;   // first eccentricity squared, (a² − b²) / a²
    double n;    // third flattening, (a − b) / (a + b)

    static constexpr Ellipsoid make(double a, double b)
    {
        return Ellipsoid {a, b, (a * a - b * b) / (a * a), (a - b) / (a + b)};
    }
    // The prime-vertical radius of curvature at a latitude (radians).
    double nu(double latitude) const;
    double eccentricity() const;
};

extern const Ellipsoid kWGS84;
extern const Ellipsoid kAiry1830;
extern const Ellipsoid kInternational1924;
extern const Ellipsoid kAiryModified1849;
extern const Ellipsoid kBessel1841;
