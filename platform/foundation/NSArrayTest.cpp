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
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dynamic_cast<NSNumber*>(array->objectAtIndex(i).get())->longLongValue(), static_cast<long long>(i));
        EXPECT_EQ(array->peekObjectAtIndex(i), array->objectAtIndex(i).get());
    }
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
    EXPECT_THROW(array->peekObjectAtIndex(0), NSException);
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

namespace {

TEST(NSMutableArrayEditTest, RemovesSortsStablyAndCopiesDictionaries)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(4);
    for (long long value : {3, 1, 2, 1})
        array->addObject(NSNumber::numberWithLongLong(value));
    Ref<NSObject> firstOne = array->objectAtIndex(1);
    array->sortUsingComparator([](const NSObject* a, const NSObject* b) {
        return static_cast<const NSNumber*>(a)->longLongValue() < static_cast<const NSNumber*>(b)->longLongValue();
    });
    EXPECT_EQ(array->objectAtIndex(0).get(), firstOne.get());  // equal values keep their order
    EXPECT_EQ(static_cast<NSNumber*>(array->objectAtIndex(3).get())->longLongValue(), 3);
    array->removeObjectAtIndex(0);
    EXPECT_EQ(array->count(), 3u);
    EXPECT_THROW(array->removeObjectAtIndex(3), NSException);
    Ref<NSMutableArray> other = NSMutableArray::arrayWithCapacity(0);
    other->addObjectsFromArray(array.get());
    EXPECT_TRUE(other->isEqual(array.get()));
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(other->count(), 3u);

    Ref<NSMutableDictionary> original = NSMutableDictionary::dictionaryWithCapacity(2);
    original->setObject(NSNumber::numberWithLongLong(1), NSString::stringWithUTF8String("a"));
    Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithDictionary(original.get());
    copy->setObject(NSNumber::numberWithLongLong(2), NSString::stringWithUTF8String("b"));
    EXPECT_EQ(original->count(), 1u);
    EXPECT_EQ(copy->count(), 2u);
    EXPECT_TRUE(copy->objectForKey(NSString::stringWithUTF8String("a").get())->isEqual(
        NSNumber::numberWithLongLong(1).get()));
}

}  // namespace
