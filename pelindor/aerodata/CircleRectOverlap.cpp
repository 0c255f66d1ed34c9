#include "pelindor/aerodata/CircleRectOverlap.h"

#include <algorithm>
#include <cmath>

namespace {

// Below, the circle is centred at the origin.

// Half the chord at height h (0 beyond the circle).
double halfChord(double h, double r) { return h < r ? std::sqrt(r * r - h * h) : 0.0; }

// The integral from 0 to x of (sqrt(r² − t²) − h) dt, for |x| ≤ r.
double strip(double x, double h, double r)
{
    const double s = std::clamp(x / r, -1.0, 1.0);
    return 0.5 * (std::sqrt(1.0 - s * s) * x * r + r * r * std::asin(s) - 2.0 * h * x);
}

// Area inside the circle between x0 and x1 and above the height h ≥ 0.
double areaAbove(double x0, double x1, double h, double r)
{
    const double s = halfChord(h, r);
    return strip(std::clamp(x1, -s, s), h, r) - strip(std::clamp(x0, -s, s), h, r);
}

// Area inside the circle within [x0, x1] × [y0, y1], y0 ≤ y1.
double areaBetween(double x0, double x1, double y0, double y1, double r)
{
    if (y0 < 0) {
        if (y1 <= 0)
            return areaBetween(x0, x1, -y1, -y0, r);
        return areaBetween(x0, x1, 0, -y0, r) + areaBetween(x0, x1, 0, y1, r);
    }
    return areaAbove(x0, x1, y0, r) - areaAbove(x0, x1, y1, r);
}

} // namespace

double circleRectOverlapArea(double x, double y, double width, double height, double centerX, double centerY,
                             double radius)
{
    if (radius <= 0 || width <= 0 || height <= 0)
        return 0.0;
    const double x0 = x - centerX, x1 = x0 + width, y0 = y - centerY, y1 = y0 + height;
    if (x0 >= radius || x1 <= -radius || y0 >= radius || y1 <= -radius)
        return 0.0;
    return std::max(0.0, areaBetween(x0, x1, y0, y1, radius));
}
