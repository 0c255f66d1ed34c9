#include "app/map/MapLevelTable.h"

#include <gtest/gtest.h>

namespace {

TEST(MapLevelTableTest, ThresholdsFollowTheSpanAndTheScreen)
{
    struct Case {
        double k;
        int code;
        double threshold;
    };
    // 512 / (span x 60) / k.
    const Case cases[] = {{1.5, 4, 22.7556}, {2, 4, 17.0667}, {1.5, 64, 1.4222}, {2, 0, 136.5333}, {1.5, -1, 364.0889}};
    for (const Case& c : cases) {
        const MapLevelTable table({c.code}, c.k);
        ASSERT_EQ(table.levels().size(), 1u);
        EXPECT_NEAR(table.levels()[0].scale, c.threshold, 1e-4) << c.code << " k " << c.k;
    }
    EXPECT_EQ(MapLevelTable::factorForScreenScale(1), 1.5);
    EXPECT_EQ(MapLevelTable::factorForScreenScale(2), 2);
}

TEST(MapLevelTableTest, TheFirstLevelBelowTheScaleIsTakenElseTheCoarsest)
{
    struct Case {
        double k;
        double scale;
        int code;
        double span;
    };
    const Case cases[] = {
        {1.5, 25, 4, 0.25},   {1.5, 22, 16, 1},      {1.5, 22.76, 4, 0.25}, {1.5, 22.75, 16, 1},
        {1.5, 0.1, 64, 4},    {1.5, 1000, 4, 0.25},  {2, 18, 4, 0.25},    {2, 17, 16, 1},
        {2, 4.3, 16, 1},      {2, 4.2, 64, 4},
    };
    for (const Case& c : cases) {
        const MapLevelTable table({4, 16, 64}, c.k);
        const MapLevelTable::Level level = table.levelForScale(c.scale);
        EXPECT_EQ(level.code, c.code) << c.scale << " k " << c.k;
        EXPECT_EQ(level.span, c.span) << c.scale << " k " << c.k;
    }
}

TEST(MapLevelTableTest, NoCodesGiveTheDefaultLevels)
{
    const MapLevelTable table({}, 1.5);
    std::vector<int> codes;
    for (const auto& level : table.levels())
        codes.push_back(level.code);
    EXPECT_EQ(codes, (std::vector<int> {4, 8, 16, 32, 64}));
    EXPECT_EQ(table.levelForScale(0).code, 64);
    EXPECT_EQ(MapLevelTable(2).levels().size(), 5u);
}

} // namespace
