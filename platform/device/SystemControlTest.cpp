#include "platform/device/SystemControl.h"

#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(SystemControlTest, ReadsTheMachineNameInTwoSteps)
{
    struct utsname system;
    ASSERT_EQ(::uname(&system), 0);
    std::size_t size = 0;
    ASSERT_EQ(sysctlbyname("hw.machine", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, std::string(system.machine).size() + 1);
    std::vector<char> machine(size);
    ASSERT_EQ(sysctlbyname("hw.machine", machine.data(), &size, nullptr, 0), 0);
    EXPECT_STREQ(machine.data(), system.machine);

    std::size_t small = size - 1;
    errno = 0;
    EXPECT_EQ(sysctlbyname("hw.machine", machine.data(), &small, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(sysctlbyname("hw.nothing", nullptr, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(sysctlbyname("hw.machine", nullptr, &size, "x", 1), -1);
    EXPECT_EQ(errno, EPERM);
}

// A machine with 4 GiB or more must not read as a wrapped 32-bit figure: the
// memory sizes are 64-bit, and a 32-bit block is too small for them.
TEST(SystemControlTest, MemorySizesAre64BitAndMatchTheKernel)
{
    struct sysinfo info;
    ASSERT_EQ(::sysinfo(&info), 0);
    const std::uint64_t total = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;

    std::uint64_t physical = 0, user = 0;
    std::size_t size = sizeof physical;
    ASSERT_EQ(sysctlbyname("hw.physmem", &physical, &size, nullptr, 0), 0);
    EXPECT_EQ(size, sizeof physical);
    EXPECT_EQ(physical, total);
    size = sizeof user;
    ASSERT_EQ(sysctlbyname("hw.usermem", &user, &size, nullptr, 0), 0);
    EXPECT_GT(user, 0u);
    EXPECT_LE(user, physical);

    std::uint32_t narrow = 0;
    size = sizeof narrow;
    errno = 0;
    EXPECT_EQ(sysctlbyname("hw.physmem", &narrow, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);

    std::int32_t page = 0;
    size = sizeof page;
    ASSERT_EQ(sysctlbyname("hw.pagesize", &page, &size, nullptr, 0), 0);
    EXPECT_EQ(page, ::sysconf(_SC_PAGESIZE));
}

}  // namespace
