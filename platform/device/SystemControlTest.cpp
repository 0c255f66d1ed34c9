#include "platform/device/SystemControl.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cerrno>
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

}  // namespace
