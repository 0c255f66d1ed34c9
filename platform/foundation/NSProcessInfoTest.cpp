#include "platform/foundation/NSProcessInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

namespace {

TEST(NSProcessInfoTest, ReportsTheSystemAndItsRelease)
{
    struct utsname system;
    ASSERT_EQ(::uname(&system), 0);
    EXPECT_EQ(NSProcessInfo::processInfo()->operatingSystemVersionString()->text(),
              std::string(system.sysname) + " " + system.release);
}

}  // namespace
