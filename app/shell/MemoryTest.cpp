#include "app/shell/Memory.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(MemoryTest, TheReportGivesAPlausibleResidentSize)
{
    const std::string report = Memory::memoryReport();
    double resident = 0, virtualSize = 0;
    ASSERT_EQ(std::sscanf(report.c_str(), "Memory in use (resident): %lf MB, virtual: %lf MB", &resident, &virtualSize),
              2)
        << report;
    EXPECT_GT(resident, 0.1);
    EXPECT_GE(virtualSize, resident);
}

}  // namespace
