/*
 * Tests the reading of limit texts and the bands found along one fixed leg. The fixture's walk()
 * fills a cache with the given zones, loads the terrain profile for the leg and sets both on a new
 * sampler, so a test just calls bands() and looks at the entries. Band ends are compared with an
 * external reference script, coordinates with points computed directly on the great circle, and
 * samples with the same terrain profile the sampler read. The last cases cover airspaces that give
 * no band and how long a result is kept.
 */
#include "pelindor/profile/ElevationAirspacesSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/profile/ProfileTestSupport.h"
#include "pelindor/terrain/ElevationVector.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseNumber.h"

namespace {

// A band's ends can be off by up to this much, because they fall on steps: 1 / 1024 of the leg,
// about 0.0002 degrees in each direction here.
constexpr double kStep = ElevationAirspacesSampler::kWalkStep;
// The leg every case walks, south-west to north-east over the ramp.
constexpr Corner kFrom {7.10, 46.20}, kTo {7.30, 46.40};

// A corner placed by the leg: at fraction f along it (in degrees, not on the
// great circle) and o degrees across it to the south-east.
Corner across(double f, double o)
{
    // The leg rises 0.2 degrees both ways, so adding o to the longitude and taking it from the
    // latitude moves at right angles to it in degrees. across(0.5, 0.05) is 7.20 + 0.05 = 7.25 and
    // 46.30 - 0.05 = 46.25.
    return {kFrom.longitude + (kTo.longitude - kFrom.longitude) * f + o,
            kFrom.latitude + (kTo.latitude - kFrom.latitude) * f - o};
}

TEST(ElevationAirspacesSamplerLimitTest, ReadsLimitTextsInMetres)
{
    // Number and suffix are judged apart: "-INF AGL" has no usable number and gives 0, yet still
    // counts as above the ground. "2.5e3" is 2500 feet, 2500 × 0.3048 = 762, and "e5" has no digit
    // before its exponent and gives 0.
    struct Case {
        const char* text;
        double metres;
        bool ground;
    } cases[] = {
        {"SFC", 0, true},           {"GND", 0, true},          {"1500 AGL", 457.2, true},   {"1500 agl", 457.2, true},
        {"  3000 GRD", 914.4, true}, {"4500", 1371.6, false},   {"4500 ft AMSL", 1371.6, false},
        {"FL 95", 2895.6, false},   {"FL95", 2895.6, false},   {"fl 65", 1981.2, false},    {"FL 65.5", 1996.44, false},
        {"2.5e3", 762, false},      {"UNL", 0, false},         {"", 0, false},              {"-500", -152.4, false},
        // Only finite decimal numbers: no infinite, NaN or hexadecimal heights.
        {"inf", 0, false},          {"-INF AGL", 0, true},     {"nan", 0, false},           {"NaN(1) SFC", 0, true},
        {"FL inf", 0, false},       {"FL nan", 0, false},      {"0x1A", 0, false},          {"FL 0x10", 0, false},
        {"1e999", 0, false},        {"infinity gnd", 0, true}, {"FL", 0, false},            {".", 0, false},
        {"e5", 0, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that left it unwritten would
        // fail.
        bool ground = !c.ground;
        const double metres = ElevationAirspacesSampler::altitudeFromText(c.text, &ground);
        EXPECT_TRUE(std::isfinite(metres)) << c.text;
        EXPECT_NEAR(metres, c.metres, 1e-9) << c.text;
        EXPECT_EQ(ground, c.ground) << c.text;
    }
    // The cast picks the BaseString overload, which a bare nullptr would leave ambiguous. A null
    // groundRelative is allowed as well.
    EXPECT_EQ(ElevationAirspacesSampler::altitudeFromText(static_cast<const BaseString*>(nullptr), nullptr), 0);
}

// Supplies the samplers under test and short ways to read their bands. The terrain profile is a
// member, so that a test can compare samples with its values.
class ElevationAirspacesSamplerTest : public ProfileWorld {
protected:
    ElevationAirspacesSamplerTest() { vector = adoptRef(new ElevationVector(sampler.get())); }

    // A sampler over the leg whose cache holds the zones.
    BaseRef<ElevationAirspacesSampler> walk(BaseArray* zones)
    {
        BaseRef<ElevationAirspacesSampler> airspaces = adoptRef(new ElevationAirspacesSampler(legCacheWith(zones)));
        // The profile is loaded and set before the caller can ask for bands, because the sampler
        // keeps its first result for a leg.
        vector->loadValues(kFrom.longitude, kFrom.latitude, kTo.longitude, kTo.latitude);
        airspaces->setElevationVector(vector.get());
        airspaces->setEndpoints(kFrom.longitude, kFrom.latitude, kTo.longitude, kTo.latitude);
        return airspaces;
    }
    static BaseArray* zonesOf(std::initializer_list<BaseDictionary*> zones)
    {
        // Handed to the autorelease pool, so a test can pass the array straight to walk() without
        // releasing it.
        auto* array = BaseObject::autorelease(new BaseArray());
        for (BaseDictionary* zone : zones)
            array->addObject(zone);
        return array;
    }
    static BaseDictionary* band(BaseArray* bands, uint32_t index)
    {
        return dynamic_cast<BaseDictionary*>(bands->objectAtIndex(index));
    }
    static std::vector<double> samples(BaseDictionary* band, const char* key)
    {
        std::vector<double> values;
        // A missing key gives an empty list, which the size checks of the callers then notice.
        auto* array = dynamic_cast<BaseArray*>(band->objectForCStringKey(key));
        for (uint32_t i = 0; array && i < array->count(); ++i)
            values.push_back(dynamic_cast<BaseNumber*>(array->objectAtIndex(i))->doubleValue());
        return values;
    }

    BaseRef<ElevationVector> vector;
};

// Each band's ends against shapely's cut of the leg's great circle with the
// outline: the walk's first step inside, and its first step outside again,
// each within one step of the exact crossing.
TEST_F(ElevationAirspacesSamplerTest, BandsBeginAndEndWhereTheGreatCircleCrossesTheOutline)
{
    // The expected ends come from a Python script that needs shapely; without it there is nothing
    // to compare with.
    if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-shapely is not installed (scripts/setup installs it): reference bands skipped";
    struct Case {
        const char* name;
        std::vector<Corner> outline;
        // "starts inside" covers fractions -0.25 to 0.25 and "ends beyond the leg" 0.75 to 1.5, so
        // both are open at one end of the walk. "entered twice" is a U: its arms cross the leg at
        // 0.25 to 0.35 and 0.65 to 0.75, and the part joining them lies 0.10 to 0.15 degrees
        // beside it.
        size_t bands;
    } cases[] = {
        {"starts inside", boxOutline(7.05, 46.15, 7.15, 46.25), 1},
        {"ends beyond the leg", boxOutline(7.25, 46.35, 7.40, 46.50), 1},
        {"entered twice",
         {across(0.25, -0.05), across(0.35, -0.05), across(0.35, 0.10), across(0.65, 0.10), across(0.65, -0.05),
          across(0.75, -0.05), across(0.75, 0.15), across(0.25, 0.15)},
         2},
        {"crossed in the middle", {across(0.4, -0.02), across(0.6, -0.03), across(0.55, 0.04), across(0.42, 0.05)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream line;
        // Twelve significant digits leave at least ten decimals of a degree, far finer than one
        // step.
        line.precision(12);
        // The line for the script holds the four numbers of the leg and then the corners,
        // longitude first.
        line << kFrom.longitude << ' ' << kFrom.latitude << ' ' << kTo.longitude << ' ' << kTo.latitude;
        for (const Corner& corner : c.outline)
            line << ' ' << corner.longitude << ' ' << corner.latitude;
        const std::vector<std::string> reference =
            runReferenceTool("/usr/bin/python3 testdata/band_reference.py", {line.str()});
        ASSERT_EQ(reference.size(), 1u);
        const std::vector<std::string> ends = wordsOf(reference[0]);
        // Two words per band, entry and exit. A wrong count stops the test here, before the words
        // are indexed below.
        ASSERT_EQ(ends.size(), 2 * c.bands) << reference[0];

        BaseRef<ElevationAirspacesSampler> airspaces =
            walk(zonesOf({profileAirspace(c.name, c.outline, "GND", "FL 65")}));
        BaseArray* bands = airspaces->bands();
        ASSERT_EQ(bands->count(), c.bands);
        for (uint32_t i = 0; i < c.bands; ++i) {
            const double enter = std::stod(ends[2 * i]), leave = std::stod(ends[2 * i + 1]);
            // The default 99 lies far outside the walk, so a missing key fails the comparison.
            const double start = band(bands, i)->doubleForCStringKey("startFactor", 99);
            const double end = band(bands, i)->doubleForCStringKey("endFactor", 99);
            // A band open at either end of the walk starts at its first step
            // or ends at the step that stopped it.
            if (enter <= ElevationAirspacesSampler::kWalkStart + 1e-9)
                EXPECT_NEAR(start, ElevationAirspacesSampler::kWalkStart, 1e-6);
            else
                EXPECT_TRUE(start >= enter - 1e-6 && start <= enter + kStep + 1e-6) << start << " vs " << enter;
            // The loop stops at the first step not below kWalkEnd, 1.15078125, which lies less
            // than one step past 1.15.
            if (leave >= ElevationAirspacesSampler::kWalkEnd - 1e-9)
                EXPECT_TRUE(end >= ElevationAirspacesSampler::kWalkEnd && end < ElevationAirspacesSampler::kWalkEnd + kStep)
                    << end;
            else
                EXPECT_TRUE(end >= leave - 1e-6 && end <= leave + kStep + 1e-6) << end << " vs " << leave;
        }
    }
}

TEST_F(ElevationAirspacesSamplerTest, OpenEndsAndEntryPointsLieOnTheGreatCircle)
{
    BaseRef<ElevationAirspacesSampler> airspaces =
        walk(zonesOf({profileAirspace("start", boxOutline(7.05, 46.15, 7.15, 46.25), "GND", "FL 65"),
                      profileAirspace("end", boxOutline(7.25, 46.35, 7.40, 46.50), "GND", "FL 65")}));
    BaseArray* bands = airspaces->bands();
    ASSERT_EQ(bands->count(), 2u);
    // The start is computed in one go at -0.15, and the sampler's point from its stepwise walk has
    // to agree with it.
    const BasePoint before = GeoUtilities::intermediatePoint(kFrom.longitude, kFrom.latitude, kTo.longitude,
                                                             kTo.latitude, ElevationAirspacesSampler::kWalkStart);
    EXPECT_NEAR(band(bands, 0)->doubleForCStringKey("slon", 0), before.x, 1e-6);
    EXPECT_NEAR(band(bands, 0)->doubleForCStringKey("slat", 0), before.y, 1e-6);
    // The end coordinate of an open band is checked at kOpenEnd, 1.1, and not at the factor where
    // the walk stopped.
    const BasePoint after = GeoUtilities::intermediatePoint(kFrom.longitude, kFrom.latitude, kTo.longitude,
                                                            kTo.latitude, ElevationAirspacesSampler::kOpenEnd);
    EXPECT_NEAR(band(bands, 1)->doubleForCStringKey("elon", 0), after.x, 1e-6);
    EXPECT_NEAR(band(bands, 1)->doubleForCStringKey("elat", 0), after.y, 1e-6);
    // The items' own entries travel with the band.
    EXPECT_STREQ(band(bands, 1)->stringForCStringKey("id", nullptr)->cString(), "end");
    EXPECT_EQ(band(bands, 1)->intForCStringKey("zone_class", 0), 4);
}

TEST_F(ElevationAirspacesSamplerTest, GroundLimitsFollowTheTerrainAndOthersStayLevel)
{
    // Both airspaces use this outline, from 0.4 to 0.6 of the leg and 0.05 degrees to either side,
    // so their bands cover the same steps and can be compared sample by sample.
    const std::vector<Corner> middle = {across(0.4, -0.05), across(0.6, -0.05), across(0.6, 0.05), across(0.4, 0.05)};
    BaseRef<ElevationAirspacesSampler> airspaces = walk(zonesOf({profileAirspace("gnd", middle, "GND", "FL 65"),
                                                                 profileAirspace("agl", middle, "4500", "1500 AGL")}));
    BaseArray* bands = airspaces->bands();
    ASSERT_EQ(bands->count(), 2u);

    // Each value of the profile is the highest terrain of its stretch: within
    // the rise of a few stretches of the ramp from the terrain at the step.
    const double rise = 3 * (kSlopeEast * 0.2 + kSlopeNorth * 0.2) / 1024 + 0.01;
    auto terrainAt = [&](double f) {
        const BasePoint p = GeoUtilities::intermediatePoint(kFrom.longitude, kFrom.latitude, kTo.longitude,
                                                            kTo.latitude, f);
        return terrain(p.x, p.y);
    };

    BaseDictionary* ground = band(bands, 0);
    // A level limit is a number and has no sample array; the reverse is checked for the lower
    // limit below.
    EXPECT_EQ(ground->objectForCStringKey("topSamples"), nullptr);
    // FL 65 is 65 × 30.48 = 1981.2 metres.
    EXPECT_DOUBLE_EQ(ground->doubleForCStringKey("topAlt", 0), 1981.2);
    const std::vector<double> bottom = samples(ground, "bottomSamples");
    const double start = ground->doubleForCStringKey("startFactor", 0);
    const double end = ground->doubleForCStringKey("endFactor", 0);
    // One sample per step from the first inside up to, but not including, the first outside: about
    // 0.2 × 1024, so some 205. Rounding takes care of the small error in the division.
    ASSERT_EQ(bottom.size(), static_cast<size_t>(std::lround((end - start) / kStep)));
    for (size_t k = 0; k < bottom.size(); ++k) {
        const double f = start + k * kStep;
        // "GND" adds 0, so the sample is the profile's own value at that fraction.
        EXPECT_FLOAT_EQ(bottom[k], vector->valueAt(static_cast<float>(f))) << k;
        EXPECT_NEAR(bottom[k], terrainAt(f), rise) << k;
    }
    EXPECT_EQ(ground->objectForCStringKey("bottomAlt"), nullptr);

    BaseDictionary* aboveGround = band(bands, 1);
    // 4500 feet: 4500 × 0.3048 = 1371.6 metres, level because the text has no ground suffix.
    EXPECT_DOUBLE_EQ(aboveGround->doubleForCStringKey("bottomAlt", 0), 1371.6);
    const std::vector<double> top = samples(aboveGround, "topSamples");
    ASSERT_EQ(top.size(), bottom.size());
    // 1500 feet above the ground is 457.2 metres over the terrain, which the first band's lower
    // samples hold for the same steps.
    for (size_t k = 0; k < top.size(); ++k)
        EXPECT_NEAR(top[k], bottom[k] + 457.2, 1e-3) << k;
}

TEST_F(ElevationAirspacesSamplerTest, LeavesOutAirspacesTheLegMissesOrThatLackALimit)
{
    std::vector<std::string> said;
    // Collects the messages, since an airspace without a limit is reported as well as left out.
    Diagnostics::Sink previous = Diagnostics::setSink([&](Diagnostics::Level, std::string_view, std::string_view text) {
        said.emplace_back(text);
    });
    // In "corner" the leg runs through the box from about 7.22, 46.32 to 7.26, 46.36, while the
    // triangle stays below it. That item therefore passes the box test and is turned down by the
    // walk, whereas "far" already fails the box test.
    BaseRef<ElevationAirspacesSampler> airspaces = walk(zonesOf({
        profileAirspace("far", boxOutline(7.4, 45.95, 7.5, 46.05), "GND", "FL 65"),
        // Its box meets the leg, its outline does not.
        profileAirspace("corner", {{7.22, 46.30}, {7.30, 46.30}, {7.30, 46.36}}, "GND", "FL 65"),
        profileAirspace("no lower", boxOutline(7.15, 46.2, 7.25, 46.35), nullptr, "FL 65"),
        profileAirspace("no upper", boxOutline(7.15, 46.2, 7.25, 46.35), "GND", nullptr),
    }));
    EXPECT_EQ(airspaces->bands()->count(), 0u);
    // The sink writes into the local list, so the previous one goes back before that list is gone.
    Diagnostics::setSink(previous);
    int missing = 0;
    // Counts just the messages about missing limits; other diagnostics may arrive through the same
    // sink.
    for (const std::string& line : said)
        missing += line.find("no band") != std::string::npos;
    EXPECT_EQ(missing, 2);
}

TEST_F(ElevationAirspacesSamplerTest, KeepsTheBandsUntilTheLegChanges)
{
    BaseRef<ElevationAirspacesSampler> airspaces =
        walk(zonesOf({profileAirspace("start", boxOutline(7.05, 46.15, 7.15, 46.25), "GND", "FL 65")}));
    BaseArray* first = airspaces->bands();
    ASSERT_EQ(first->count(), 1u);
    airspaces->setEndpoints(kFrom.longitude, kFrom.latitude, kTo.longitude, kTo.latitude);
    // The same pointer shows that setting equal endpoints did not drop the result.
    EXPECT_EQ(airspaces->bands(), first);
    // Reversed, the same airspace now lies at the leg's end.
    airspaces->setEndpoints(kTo.longitude, kTo.latitude, kFrom.longitude, kFrom.latitude);
    // The change of endpoints released the array behind first, so it is not touched from here on.
    BaseArray* reversed = airspaces->bands();
    ASSERT_EQ(reversed->count(), 1u);
    // Longitude 7.15, the edge of the box, is now reached at (7.30 - 7.15) / 0.2 = 0.75 of the
    // leg.
    EXPECT_GT(band(reversed, 0)->doubleForCStringKey("startFactor", 0), 0.5);
    // Without a terrain profile there are no bands.
    BaseRef<ElevationAirspacesSampler> blind = adoptRef(new ElevationAirspacesSampler(nullptr));
    // The item has both limits, so the missing profile alone explains the empty result.
    EXPECT_EQ(blind->bandsForAirspace(profileAirspace("x", boxOutline(7, 46, 8, 47), "GND", "FL 65"))->count(), 0u);
}

}  // namespace
