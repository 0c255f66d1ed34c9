#include "platform/foundation/NSArray.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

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

namespace {

TEST(NSArrayTest, ArraysAndDictionariesAreEqualByContent)
{
    auto list = [](std::initializer_list<const char*> items) {
        Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(items.size());
        for (const char* item : items)
            array->addObject(NSString::stringWithUTF8String(item));
        return array;
    };
    EXPECT_TRUE(list({"a", "b"})->isEqual(list({"a", "b"}).get()));
    EXPECT_EQ(list({"a", "b"})->hash(), list({"a", "b"})->hash());
    EXPECT_FALSE(list({"a", "b"})->isEqual(list({"b", "a"}).get()));
    EXPECT_FALSE(list({"a"})->isEqual(list({"a", "b"}).get()));

    auto dictionary = [&](const char* key, Ref<NSObject> value) {
        Ref<NSMutableDictionary> result = NSMutableDictionary::dictionaryWithCapacity(1);
        result->setObject(value, NSString::stringWithUTF8String(key));
        return result;
    };
    EXPECT_TRUE(dictionary("k", list({"a"}))->isEqual(dictionary("k", list({"a"})).get()));
    EXPECT_FALSE(dictionary("k", list({"a"}))->isEqual(dictionary("k", list({"b"})).get()));
    EXPECT_FALSE(dictionary("k", list({"a"}))->isEqual(dictionary("j", list({"a"})).get()));
    EXPECT_FALSE(dictionary("k", list({}))->isEqual(list({}).get()));
}

}  // namespace
