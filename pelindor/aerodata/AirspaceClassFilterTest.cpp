#include "pelindor/aerodata/AirspaceClassFilter.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kClassC = 1u << 3;
constexpr uint32_t kGliderProhibited = 1u << 19;
constexpr uint32_t kUpTo = AirspaceClassFilter::kUpToAltitudeBit;

struct ClassCase {
    long long zoneClass;
    uint32_t mask;
    bool passes;
};

TEST(AirspaceClassFilterTest, TakesTheLowByteOfTheClassAgainstTheMask)
{
    const ClassCase cases[] = {
        {3, kClassC, true},        {259, kClassC, true},  // 259 = 256 + 3
        {4, kClassC, false},       {40, 0xffffffffu, false},
        {32, 0xffffffffu, false},  {19, kGliderProhibited, true},
        {28, 1u << 28, true},      {0, 1u, true},
        {-253, kClassC, true},  // low byte 3 as well
    };
    for (const ClassCase& c : cases)
        EXPECT_EQ(AirspaceClassFilter::classPasses(c.zoneClass, c.mask), c.passes) << c.zoneClass;
}

struct AltitudeCase {
    const char* what;
    uint32_t mask;
    int altitudeFilter, currentAltitude;
    bool privateMode;
    int minAltitude, maxAltitude;
    bool passes;
};

TEST(AirspaceClassFilterTest, AltitudeWindows)
{
    const uint32_t c = kClassC;
    const AltitudeCase cases[] = {
        {"every altitude", c, -1, 3000, false, 40000, 50000, true},
        {"automatic: starts at the top", c, 0, 3000, false, 4000, 6000, true},
        {"automatic: starts above", c, 0, 3000, false, 4001, 6000, false},
        {"automatic: ends below", c, 0, 3000, false, 0, 1999, false},
        {"automatic: ends at the bottom", c, 0, 3000, false, 0, 2000, true},
        {"fixed altitude wins over the aircraft", c, 9000, 3000, false, 8500, 9500, true},
        {"fixed altitude: low zone", c, 9000, 3000, false, 0, 2000, false},
        {"up to: low zone", c | kUpTo, 0, 3000, false, 0, 500, true},
        {"up to: starts at the top", c | kUpTo, 3000, 0, false, 4000, 9000, true},
        {"up to: starts above", c | kUpTo, 3000, 0, false, 4001, 9000, false},
        {"no altitude yet", c, 0, 0, false, 1000, 3000, true},
        {"no altitude yet: above", c, 0, 0, false, 1001, 3000, false},
        {"private: whole height", c, 0, 3000, true, 30000, 59000, true},
        {"private: from the ground", c, 5000, 3000, true, 0, 0, true},
        {"private: above the ceiling", c, 0, 3000, true, 60001, 70000, false},
        {"private with every altitude", c, -1, 3000, true, 70000, 80000, true},
        {"class not selected", 1u << 4, -1, 0, false, 0, 1000, false},
    };
    for (const AltitudeCase& k : cases) {
        const AirspaceAltitudeWindow window =
            AirspaceClassFilter::window(k.mask, k.altitudeFilter, k.currentAltitude, k.privateMode);
        EXPECT_EQ(AirspaceClassFilter::passes(3, k.minAltitude, k.maxAltitude, k.mask, window), k.passes) << k.what;
    }
    const AirspaceAltitudeWindow upToPrivate = AirspaceClassFilter::window(kUpTo, 0, 0, true);
    EXPECT_EQ(upToPrivate.bottom, -1000);
    EXPECT_EQ(upToPrivate.top, 60000);
}

} // namespace
