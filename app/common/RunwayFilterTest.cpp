#include "app/common/RunwayFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunwayFilterTest, EachChoiceFiltersByTheLengthItsTextNames)
{
    const std::vector<std::string>& values = RunwayFilter::values();
    ASSERT_EQ(values.size(), 10u);
    EXPECT_EQ(values[0], "Display all");
    EXPECT_EQ(RunwayFilter::getMinimumSizeForSetting(0), 0);
    int previous = 0;
    for (int index = 1; index < static_cast<int>(values.size()); ++index) {
        const int feet = RunwayFilter::getMinimumSizeForSetting(index);
        EXPECT_EQ(values[static_cast<std::size_t>(index)].rfind("At least " + std::to_string(feet) + " ft (", 0), 0u)
            << values[static_cast<std::size_t>(index)];
        EXPECT_GT(feet, previous) << "the choices go from the shortest runway up";
        previous = feet;
    }
    // A stored index outside the choices filters nothing.
    for (int index : {-1, 10, 1000})
        EXPECT_EQ(RunwayFilter::getMinimumSizeForSetting(index), 0) << index;
}

}  // namespace
