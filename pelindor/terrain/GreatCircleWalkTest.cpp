#include "pelindor/terrain/GreatCircleWalk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/aerodata/GeoUtilities.h"

namespace {

// A walk gives the points the point-by-point form gives at the same
// fractions, over legs short and long, across the date line and the pole,
// of no length, and past both ends.
TEST(GreatCircleWalkTest, PlacesThePointsOfThePointByPointForm)
{
    struct Case {
        const char* name;
        double fromLongitude, fromLatitude, toLongitude, toLatitude;
        double start, step;
        int count;
    } cases[] = {
        {"short leg, 21 points a mile", 7.0, 46.0, 7.01, 46.005, 0, 1.0 / 1024, 1024},
        {"50 NM east-north-east", 7.05, 46.1, 8.17, 46.38, 0, 1.0 / 1050, 1050},
        {"airspace walk past both ends", 7.1, 46.2, 7.3, 46.4, -0.15, 1.0 / 1024, 1332},
        {"across the date line", 179.5, -16.0, -179.2, -17.1, 0, 1.0 / 4096, 4096},
        {"over the pole", 10.0, 89.5, -170.0, 89.0, 0, 1.0 / 512, 512},
        {"500 NM southwards", -3.0, 55.0, -1.0, 47.0, 0, 1.0 / 10500, 10500},
        {"no length", 7.2, 46.2, 7.2, 46.2, 0, 1.0 / 1024, 1024},
    };
    for (const Case& c : cases) {
        GreatCircleWalk walk(c.fromLongitude, c.fromLatitude, c.toLongitude, c.toLatitude);
        walk.start(c.start, c.step);
        double worst = 0;
        for (int k = 0; k < c.count; ++k) {
            const double f = c.start + k * c.step;
            const BasePoint expected =
                GeoUtilities::intermediatePoint(c.fromLongitude, c.fromLatitude, c.toLongitude, c.toLatitude, f);
            const BasePoint point = walk.next();
            // Longitudes compared on the circle of latitude (the pole's wrap).
            const double dLongitude = std::remainder(point.x - expected.x, 360.0) * std::cos(expected.y * M_PI / 180);
            worst = std::fmax(worst, std::hypot(dLongitude, point.y - expected.y));
        }
        // 1e-9 degrees: a tenth of a millimetre.
        EXPECT_LT(worst, 1e-9) << c.name;
    }
}

}  // namespace
