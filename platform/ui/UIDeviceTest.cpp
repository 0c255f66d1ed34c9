#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(UIDeviceTest, TheDeviceIsNamedAfterTheHost)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(UIDevice::currentDevice()->name()->text(), host);
}

}  // namespace
