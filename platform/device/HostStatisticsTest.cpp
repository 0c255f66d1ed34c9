#include "platform/device/HostStatistics.h"

#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

TEST(HostStatisticsTest, TheFourListsAddUpToThePhysicalMemory)
{
    VMStatistics statistics;
    ASSERT_TRUE(hostVMStatistics(statistics));
    struct sysinfo info;
    ASSERT_EQ(::sysinfo(&info), 0);
    const std::uint64_t pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t totalPages = static_cast<std::uint64_t>(info.totalram) * info.mem_unit / pageSize;
    const std::uint64_t listed =
        statistics.free_count + statistics.active_count + statistics.inactive_count + statistics.wire_count;
    // /proc/meminfo rounds to kilobytes: a page or so per list at most.
    EXPECT_NEAR(static_cast<double>(listed), static_cast<double>(totalPages), 8.0);
    EXPECT_GT(statistics.active_count + statistics.inactive_count, 0u);
    EXPECT_GT(statistics.faults, 0u);
}

}  // namespace
