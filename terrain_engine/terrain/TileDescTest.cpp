#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/terrain/TileDesc.h"

namespace {

TEST(TileDesc, PointsInEachPrecisionAreCachedUntilTheRangeChanges)
{
    TileDesc desc;
    desc.level = 9;
    desc.x = 8616;
    desc.y = 6226;
    desc.SetRange(400, 900, 1400);
    const CellPoints<float>& single = desc.Points<float>(true);
    EXPECT_EQ(desc.flags & 0xF0, TileDesc::kCentre32Known | TileDesc::kPoints32Known);
    const CellPoints<double>& wide = desc.Points<double>(true);
    EXPECT_EQ(desc.flags & 0xF0, 0xF0);
    // Each set on its own arithmetic: single precision lands within a few metres
    // of double precision, 6368 km out; the points rise along the radius.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(single.centre[c], wide.centre[c], 4.0);
        EXPECT_NEAR(single.mid[c], wide.mid[c], 4.0);
    }
    const double up = std::hypot(wide.max[0] - wide.min[0], wide.max[1] - wide.min[1], wide.max[2] - wide.min[2]);
    EXPECT_NEAR(up, 1000.0, 1e-6);

    // A new range recomputes the height points of both, not the centres.
    desc.SetRange(0, 50, 100);
    EXPECT_EQ(desc.flags & 0xF0, TileDesc::kCentre32Known | TileDesc::kCentre64Known);
    const double before = wide.max[2];
    desc.Points<double>(true);
    EXPECT_LT(wide.max[2], before);
    EXPECT_EQ(desc.flags & TileDesc::kPoints32Known, 0);
}

}  // namespace
