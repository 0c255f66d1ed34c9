#include "pelindor/aerodata/MortonCoord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pelindor/aerodata/CircleRectOverlap.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr double kEarthRadius = 6371000.0;

bool covered(const std::vector<int64_t>& ranges, int64_t code)
{
    for (size_t i = 0; i + 1 < ranges.size(); i += 2)
        if (code >= ranges[i] && code <= ranges[i + 1])
            return true;
    return false;
}

void expectSortedAndDisjoint(const std::vector<int64_t>& ranges)
{
    ASSERT_EQ(ranges.size() % 2, 0u);
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
        EXPECT_LE(ranges[i], ranges[i + 1]);
        if (i >= 2) {
            EXPECT_GT(ranges[i], ranges[i - 1] + 1) << "touching ranges are merged";
        }
    }
}

// The point at a distance (radians) and bearing (radians) from a start, on
// the sphere.
void destination(double lat, double lon, double distance, double bearing, double* outLat, double* outLon)
{
    const double phi = lat * M_PI / 180, lambda = lon * M_PI / 180;
    const double phi2 = std::asin(std::sin(phi) * std::cos(distance) + std::cos(phi) * std::sin(distance) * std::cos(bearing));
    const double lambda2 = lambda + std::atan2(std::sin(bearing) * std::sin(distance) * std::cos(phi),
                                               std::cos(distance) - std::sin(phi) * std::sin(phi2));
    *outLat = phi2 * 180 / M_PI;
    *outLon = std::remainder(lambda2 * 180 / M_PI, 360.0);
}

TEST(MortonCoordTest, OrdinatesAndDecoding)
{
    EXPECT_EQ(MortonCoord::longitudeX(0), 0);
    EXPECT_EQ(MortonCoord::longitudeX(180), INT32_MIN);
    EXPECT_LT(MortonCoord::longitudeX(-10), 0);
    EXPECT_EQ(MortonCoord::mercatorY(0), 0);
    EXPECT_EQ(MortonCoord::mercatorY(90), INT32_MAX);
    EXPECT_LE(MortonCoord::mercatorY(-90), INT32_MIN + 1);
    EXPECT_EQ(MortonCoord::interleaveMorton(1, 0), 2);
    EXPECT_EQ(MortonCoord::interleaveMorton(0, 3), 5);
    EXPECT_LT(MortonCoord::codeForPosition(-10, 5), 0);
    EXPECT_GT(MortonCoord::codeForPosition(10, 5), 0);

    const double positions[][2] = {{46.5, 6.6}, {-33.9, 151.2}, {0, 0}, {80.5, -120.25}, {-85, 179.9}, {76.4, 10}};
    for (const auto& p : positions) {
        double lat, lon;
        MortonCoord::decodeMorton(MortonCoord::codeForPosition(p[0], p[1]), &lat, &lon);
        EXPECT_NEAR(lat, p[0], 1e-6) << p[0];
        EXPECT_NEAR(lon, p[1], 1e-7) << p[1];
    }
}

TEST(MortonCoordTest, CircleOverlapAreas)
{
    EXPECT_NEAR(circleRectOverlapArea(-2, -2, 4, 4, 0, 0, 1), M_PI, 1e-12);
    EXPECT_NEAR(circleRectOverlapArea(0, 0, 4, 4, 0, 0, 1), M_PI / 4, 1e-12);
    EXPECT_NEAR(circleRectOverlapArea(-0.5, -0.5, 1, 1, 0, 0, 10), 1.0, 1e-12);
    EXPECT_NEAR(circleRectOverlapArea(0, -5, 5, 10, 0, 0, 2), 2 * M_PI, 1e-12);
    EXPECT_EQ(circleRectOverlapArea(2, 2, 1, 1, 0, 0, 1), 0.0);
    EXPECT_EQ(circleRectOverlapArea(0.8, 0.8, 1, 1, 0, 0, 1), 0.0); // corner outside the circle
}

TEST(MortonCoordTest, EveryPointOfRandomCirclesLiesInARange)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int circle = 0; circle < 200; ++circle) {
        // Latitudes past 76.5° included, where the projection turns linear.
        const double lat = unit(random) * 170 - 85, lon = unit(random) * 360 - 180;
        const double radius = (1000 + unit(random) * 200000) / kEarthRadius;
        const std::vector<int64_t> ranges = MortonCoord::getMortonRangesForArea(lon, lat, radius, 2.0);
        expectSortedAndDisjoint(ranges);
        ASSERT_FALSE(ranges.empty());
        for (int sample = 0; sample < 50; ++sample) {
            double pLat, pLon;
            destination(lat, lon, radius * 0.999 * std::sqrt(unit(random)), unit(random) * 2 * M_PI, &pLat, &pLon);
            ASSERT_TRUE(covered(ranges, MortonCoord::codeForPosition(pLat, pLon)))
                << "circle " << lat << "," << lon << " r " << radius << " point " << pLat << "," << pLon;
        }
    }
}

TEST(MortonCoordTest, CircleOnGreenwichWrapsAndStaysSorted)
{
    const double radius = 50000 / kEarthRadius;
    const std::vector<int64_t> ranges = MortonCoord::getMortonRangesForArea(0.0001, 47, radius, 2.0);
    expectSortedAndDisjoint(ranges);
    const double sides[] = {-0.5, 0.5, 0.0};
    for (double lon : sides)
        EXPECT_TRUE(covered(ranges, MortonCoord::codeForPosition(47, lon))) << lon;
    EXPECT_FALSE(covered(ranges, MortonCoord::codeForPosition(47, 180)));
    EXPECT_FALSE(covered(ranges, MortonCoord::codeForPosition(20, 0)));
}

TEST(MortonCoordTest, PolarCapsAreStripsAtTheEndsOfTheOrdinate)
{
    const std::vector<int64_t> north = MortonCoord::getMortonRangesForArea(10, 89, 2 * M_PI / 180, 2.0);
    ASSERT_FALSE(north.empty());
    EXPECT_LE(north.size(), 16u);
    for (double lon : {-179.0, -90.0, 0.0, 45.0, 179.0})
        EXPECT_TRUE(covered(north, MortonCoord::codeForPosition(89.5, lon))) << lon;
    EXPECT_FALSE(covered(north, MortonCoord::codeForPosition(0, 0)));

    const std::vector<int64_t> south = MortonCoord::getMortonRangesForArea(0, -88, 3 * M_PI / 180, 2.0);
    ASSERT_FALSE(south.empty());
    EXPECT_EQ(south.front(), INT64_MIN);
    EXPECT_TRUE(covered(south, MortonCoord::codeForPosition(-89, 120)));
    // A cap reaching beyond the equator gives no ranges.
    EXPECT_TRUE(MortonCoord::getMortonRangesForArea(0, 10, 120 * M_PI / 180, 2.0).empty());
}

TEST(MortonCoordTest, RangesAsSQL)
{
    BaseAutoreleasePool pool;
    BaseString* column = BaseString::stringWithCString("morton_L");
    EXPECT_EQ(MortonCoord::rangesToSQL({-5, 7}, column)->view(), "\"morton_L\" BETWEEN -5 AND 7");
    EXPECT_EQ(MortonCoord::rangesToSQL({1, 2, 10, 20}, column)->view(),
              "\"morton_L\" BETWEEN 1 AND 2 OR \"morton_L\" BETWEEN 10 AND 20");
    EXPECT_EQ(MortonCoord::rangesToSQL({}, column)->view(), "");
}

} // namespace
