#include "pelindor/terrain/ElevationVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

constexpr float kNone = ElevationSampler::kNoElevation;
constexpr double kLongitude = 7.05;
constexpr double kSouth = 46.0;
constexpr double kNorth = 47.8;
// Metres per degree of latitude of the ramp: neighbouring sub-samples of a
// 100 NM segment lie 4 m apart, far beyond the float encoding's millimetre.
constexpr double kSlope = 5000;
constexpr double kTolerance = 0.01;

// Degrees of latitude along a meridian for a length in nautical miles, on the
// sphere of the geodesy.
double latitudeSpan(double nauticalMiles)
{
    return nauticalMiles * 1852.0 / (GeoUtilities::kEarthRadius * M_PI / 180.0);
}

// A package rising northward over a strip around one meridian: along the
// meridian a great circle's latitude grows linearly with the fraction, and
// bilinear sampling reproduces the ramp, so each value is known exactly.
class ElevationVectorTest : public ::testing::Test {
protected:
    ElevationVectorTest()
    {
        const double area[4] = {7.0, kSouth, 7.1, kNorth};
        layout = TerrainFoldersTestSupport::elevationPackage("RAMP", area, RampSurface(100, 7, kSouth, 0, kSlope));
        folders.install(layout);
        sampler = adoptRef(new ElevationSampler(1));
        vector = adoptRef(new ElevationVector(sampler));
    }

    double ramp(double latitude) const { return layout.surface(kLongitude, latitude); }
    std::vector<float> values() const
    {
        std::vector<float> all;
        for (int i = 0; i < vector->samplesCount(); ++i)
            all.push_back(vector->valueAt(static_cast<float>(i) / static_cast<float>(vector->samplesCount() - 1)));
        return all;
    }

    BaseAutoreleasePool pool;
    TerrainFoldersTestSupport folders;
    PackageSpec layout;
    BaseRef<ElevationSampler> sampler;
    BaseRef<ElevationVector> vector;
};

TEST_F(ElevationVectorTest, ANewVectorIsEmptyAndDoesNotSampleTheNullSegment)
{
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(vector->samplesCount(), 1024);
        EXPECT_TRUE(vector->missingElevationData());
        EXPECT_EQ(vector->maxElevation(), kNone);
        EXPECT_EQ(values(), std::vector<float>(1024, 0.0f));
        vector->loadValues(0, 0, 0, 0);
    }
}

// Sub-samples per value and the fractions they reach, by segment length:
// value i keeps the highest of sub-samples i k ... i k + k - 1 of m, so on a
// rising ramp the last of them and on a falling one the first.
TEST_F(ElevationVectorTest, ValuesKeepTheHighestSubSampleOfTheirStretch)
{
    const struct {
        const char* label;
        double nauticalMiles;
        bool northward;
        unsigned m;
        unsigned k;
        double clampedDistance;
    } cases[] = {
        {"under 1 NM counts as 1 NM", 0.4, true, 1024, 1, 1.0},
        {"49 NM stops short of the end", 49.02, true, 1029, 1, 49.02},
        {"100 NM takes pairs, rising", 100.02, true, 2100, 2, 100.02},
        {"100 NM takes pairs, falling", 100.02, false, 2100, 2, 100.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const double span = latitudeSpan(c.nauticalMiles);
        const double start = c.northward ? 46.02 : 46.02 + span;
        const double end = c.northward ? 46.02 + span : 46.02;
        vector->loadValues(kLongitude, start, kLongitude, end);
        EXPECT_NEAR(vector->distance(), c.clampedDistance, 1e-6);
        EXPECT_FALSE(vector->missingElevationData());
        std::vector<float> got = values();
        float highest = 0;
        for (unsigned i = 0; i < 1024; ++i) {
            const unsigned subSample = c.northward ? i * c.k + c.k - 1 : i * c.k;
            const double expected = ramp(start + (end - start) * subSample / c.m);
            ASSERT_NEAR(got[i], expected, kTolerance) << "value " << i;
            highest = std::max(highest, got[i]);
        }
        EXPECT_EQ(vector->maxElevation(), highest);
    }
}

TEST_F(ElevationVectorTest, ValueAtClampsAndTruncatesTheIndex)
{
    const double span = latitudeSpan(10);
    vector->loadValues(kLongitude, 46.1, kLongitude, 46.1 + span);
    // One sub-sample per value (m = 1024): value i lies at fraction i / 1024.
    auto valueNumber = [&](int i) { return ramp(46.1 + span * i / 1024.0); };
    const struct {
        float fraction;
        int index;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 511}, {0.9999f, 1022}, {1.0f, 1023}, {3.0f, 1023}};
    for (const auto& c : cases)
        EXPECT_NEAR(vector->valueAt(c.fraction), valueNumber(c.index), kTolerance) << c.fraction;
}

// Northward across the package's northern edge (the end of its last row of
// level 8 tiles): the values beyond are 0, the flag is set, and the maximum is
// the ramp at the edge, less at most the rise of one sub-sample step.
TEST_F(ElevationVectorTest, AProfileAcrossThePackageEdgeFlagsTheGapAndPeaksAtTheEdge)
{
    const double e = TileEdge(8);
    const double edge = std::ceil((kNorth + 90.0) / e) * e - 90.0;
    const double start = kNorth - 0.5, end = kNorth + 0.5;
    vector->loadValues(kLongitude, start, kLongitude, end);
    EXPECT_TRUE(vector->missingElevationData());
    const double stepRise = kSlope * (end - start) / std::floor(vector->distance() * 21);
    EXPECT_LE(vector->maxElevation(), ramp(edge) + kTolerance);
    EXPECT_GE(vector->maxElevation(), ramp(edge) - stepRise - kTolerance);
    EXPECT_GT(vector->valueAt(0.2f), ramp(start));
    EXPECT_EQ(vector->valueAt(0.9f), 0.0f);
    EXPECT_EQ(vector->valueAt(1.0f), 0.0f);

    // Wholly outside: zeros, flag, maximum 0.
    vector->loadValues(9.0, 46.5, 9.0, 46.7);
    EXPECT_TRUE(vector->missingElevationData());
    EXPECT_EQ(vector->maxElevation(), 0.0f);
    EXPECT_EQ(values(), std::vector<float>(1024, 0.0f));
}

TEST_F(ElevationVectorTest, TerrainAtOrBelowSeaLevelGivesZeros)
{
    const double area[4] = {8.0, 46.0, 8.1, 46.1};
    folders.install(TerrainFoldersTestSupport::elevationPackage("BASIN", area, RampSurface(-40, 8, 46, 0, 300)));
    sampler->reload();
    ASSERT_LT(sampler->elevationAt(46.05, 8.05), 0.0f);
    vector->loadValues(8.05, 46.01, 8.05, 46.1);  // from -37 m up to 0 m
    EXPECT_FALSE(vector->missingElevationData());
    EXPECT_EQ(vector->maxElevation(), 0.0f);
    for (float value : values())
        EXPECT_EQ(value, 0.0f);
}

// A segment equal to the last one is not sampled again, even when the
// terrain changed in between; a different one is.
TEST_F(ElevationVectorTest, TheSameSegmentAgainLeavesEverythingAsItWas)
{
    const double span = latitudeSpan(20);
    vector->loadValues(kLongitude, 47.5, kLongitude, 47.5 + span);
    const std::vector<float> before = values();
    const float maximum = vector->maxElevation();
    ASSERT_TRUE(vector->missingElevationData());

    folders.remove(layout);
    sampler->reload();
    vector->loadValues(kLongitude, 47.5, kLongitude, 47.5 + span);
    EXPECT_EQ(values(), before);
    EXPECT_EQ(vector->maxElevation(), maximum);
    EXPECT_TRUE(vector->missingElevationData());

    vector->loadValues(kLongitude, 47.5, kLongitude, 47.5 + span / 2);
    EXPECT_EQ(vector->maxElevation(), 0.0f);
    EXPECT_EQ(values(), std::vector<float>(1024, 0.0f));
}

}  // namespace
