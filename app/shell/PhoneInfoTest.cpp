#include "app/shell/PhoneInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneInfoTest, MachineNamesGiveTheirTypeExactly)
{
    const std::pair<const char*, int> cases[] = {
        {"i386", 1},      {"iPod1,1", 2},   {"iPod2,1", 2},   {"iPhone1,1", 3}, {"iPhone1,2", 4},
        {"iPhone2,1", 5}, {"iPhone3,1", 0}, {"iPod3,1", 0},   {"x86_64", 0},    {"iphone1,1", 0},
        {"i386 ", 0},     {"", 0},
    };
    for (const auto& [machine, type] : cases)
        EXPECT_EQ(PhoneInfo::deviceTypeForMachine(machine), type) << machine;
    EXPECT_EQ(PhoneInfo::mainPhoneInfo(), PhoneInfo::mainPhoneInfo());
}

}  // namespace
