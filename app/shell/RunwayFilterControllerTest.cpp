#include "app/shell/RunwayFilterController.h"

#include <gtest/gtest.h>

namespace {

TEST(RunwayFilterControllerTest, EachIndexStandsForItsMinimumLength)
{
    const int expected[][2] = {{-1, 0}, {0, 0},    {1, 1000}, {2, 1500}, {3, 2000},  {4, 2500},
                               {5, 3000}, {6, 4000}, {7, 5000}, {8, 7000}, {9, 10000}, {10, 0}};
    for (const auto& [index, feet] : expected)
        EXPECT_EQ(RunwayFilterController::sharedController()->getMinimumSizeForSetting(index), feet) << index;
}

}  // namespace
