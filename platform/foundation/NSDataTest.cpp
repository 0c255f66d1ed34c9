#include "platform/foundation/NSData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(NSDataTest, HoldsACopyOfTheBytes)
{
    char bytes[] = {'x', '\0', 'y'};
    auto data = NSData::dataWithBytes(bytes, sizeof bytes);
    bytes[0] = 'z';
    ASSERT_EQ(data->length(), 3u);
    EXPECT_EQ(std::memcmp(data->bytes(), "x\0y", 3), 0);
    EXPECT_EQ(NSData::dataWithBytes(nullptr, 0)->length(), 0u);
}

TEST(NSDataTest, EqualBytesAreEqualData)
{
    auto a = NSData::dataWithBytes("\x01\x02", 2);
    auto b = NSData::dataWithBytes("\x01\x02", 2);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(NSData::dataWithBytes("\x01\x02\x00", 3).get()));
}

}  // namespace
