#pragma once

#include "qlx/core/BasePoint.h"

// Evenly spaced points of the great circle through two positions, as
// GeoUtilities::intermediatePoint places them, for walks of thousands of
// points: the position on the circle turns by a fixed angle from one point to
// the next, so a point costs two arc tangents instead of a dozen
// trigonometric calls. The error grows by a rounding step per point, far
// below a millimetre over any walk a profile takes.
class GreatCircleWalk {
public:
    // Degrees; fractions may lie outside 0 ... 1 (the circle goes on).
    GreatCircleWalk(double startLongitude, double startLatitude, double endLongitude, double endLatitude);

    // Starts the walk at `fraction`, each next() moving on by `step`.
    void start(double fraction, double step);
    // The current point (x longitude, y latitude, degrees), then moves on.
    BasePoint next();

private:
    // Unit vectors of the start and of the direction along the circle there,
    // and the arc between the positions (radians).
    double start_[3];
    double along_[3];
    double arc_ = 0;
    // Cosine and sine of the current angle and of the step's.
    double cos_ = 1, sin_ = 0;
    double stepCos_ = 1, stepSin_ = 0;
};
