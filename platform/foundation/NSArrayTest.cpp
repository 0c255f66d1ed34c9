#include "platform/foundation/NSArray.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"

namespace {

TEST(NSArrayTest, KeepsObjectsInOrderAndRefusesNil)
{
    auto array = NSMutableArray::arrayWithCapacity(2);
    for (long long i = 0; i < 3; ++i)
        array->addObject(NSNumber::numberWithLongLong(i));
    EXPECT_THROW(array->addObject(nullptr), NSException);
    ASSERT_EQ(array->count(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(dynamic_cast<NSNumber*>(array->objectAtIndex(i).get())->longLongValue(), static_cast<long long>(i));
}

TEST(NSArrayTest, ReadingPastTheEndRaisesARangeException)
{
    auto array = NSMutableArray::arrayWithCapacity(0);
    try {
        array->objectAtIndex(0);
        FAIL() << "read past the end";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), NSRangeException);
        EXPECT_FALSE(exception.reason().empty());
    }
}

TEST(NSArrayTest, AMutableArrayIsAnArrayByKind)
{
    Ref<NSObject> object = NSMutableArray::arrayWithCapacity(0);
    EXPECT_TRUE(dynamic_cast<NSArray*>(object.get()));
}

}  // namespace
