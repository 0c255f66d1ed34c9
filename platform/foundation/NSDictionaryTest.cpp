#include "platform/foundation/NSDictionary.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/NSStringText.h"

namespace {

std::string keyText(const NSArray* keys, std::size_t index)
{
    auto* key = dynamic_cast<NSString*>(keys->objectAtIndex(index).get());
    return key ? key->UTF8String() : "(not a string)";
}

struct KeyCase {
    const char* label;
    Ref<NSObject> stored;
    Ref<NSObject> equalKey;  // another object of equal value
    Ref<NSObject> otherKey;  // an object of different value
};

TEST(NSDictionaryTest, FindsEntriesByKeysOfEqualValue)
{
    const char bytes[] = {1, 2, 3};
    const KeyCase cases[] = {
        {"string", nsString("name"), nsString("name"), nsString("Name")},
        {"integer and double", NSNumber::numberWithLongLong(2), NSNumber::numberWithDouble(2.0),
         NSNumber::numberWithDouble(2.5)},
        {"date", NSDate::dateWithTimeIntervalSince1970(1e9), NSDate::dateWithTimeIntervalSince1970(1e9),
         NSDate::dateWithTimeIntervalSince1970(1e9 + 1)},
        {"data", NSData::dataWithBytes(bytes, 3), NSData::dataWithBytes(bytes, 3), NSData::dataWithBytes(bytes, 2)},
        {"string is not number", nsString("1"), nsString("1"), NSNumber::numberWithLongLong(1)},
        {"number is not string", NSNumber::numberWithLongLong(1), NSNumber::numberWithDouble(1.0), nsString("1")},
    };
    for (const auto& c : cases) {
        auto dictionary = NSMutableDictionary::dictionaryWithCapacity(1);
        dictionary->setObject(nsString("value"), c.stored);
        EXPECT_TRUE(dictionary->objectForKey(c.equalKey.get())) << c.label;
        EXPECT_FALSE(dictionary->objectForKey(c.otherKey.get())) << c.label;
        dictionary->setObject(nsString("replaced"), c.equalKey);
        EXPECT_EQ(dictionary->count(), 1u) << c.label;
        dictionary->removeObjectForKey(c.equalKey.get());
        EXPECT_EQ(dictionary->count(), 0u) << c.label;
    }
}

TEST(NSDictionaryTest, KeepsKeysInStoringOrderThroughReplaceAndRemove)
{
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(4);
    for (const char* key : {"a", "b", "c", "d"})
        dictionary->setObject(nsString(key), nsString(key));
    dictionary->setObject(nsString("B"), nsString("b"));
    dictionary->removeObjectForKey(nsString("a").get());
    dictionary->removeObjectForKey(nsString("missing").get());
    dictionary->setObject(nsString("E"), nsString("e"));

    auto keys = dictionary->allKeys();
    ASSERT_EQ(keys->count(), 4u);
    EXPECT_EQ(keyText(keys.get(), 0), "b");
    EXPECT_EQ(keyText(keys.get(), 1), "c");
    EXPECT_EQ(keyText(keys.get(), 2), "d");
    EXPECT_EQ(keyText(keys.get(), 3), "e");
    // Every index still leads to its own entry after the removal.
    for (const char* key : {"c", "d"}) {
        auto value = dictionary->objectForKey(nsString(key).get());
        ASSERT_TRUE(value) << key;
        EXPECT_TRUE(value->isEqual(nsString(key).get())) << key;
    }
    EXPECT_TRUE(dictionary->objectForKey(nsString("b").get())->isEqual(nsString("B").get()));
}

// Enumeration gives each entry once, in the order allKeys gives the keys,
// with its own object; a block that changes the dictionary is not hurt by it.
TEST(NSDictionaryTest, EnumeratesEntriesInKeyOrder)
{
    for (int size : {0, 1, 15, 16, 40}) {
        auto dictionary = NSMutableDictionary::dictionaryWithCapacity(0);
        for (int i = 0; i < size; ++i)
            dictionary->setObject(NSNumber::numberWithLongLong(1000 + i), nsString("k" + std::to_string(i)));
        if (size > 2) {
            dictionary->removeObjectForKey(nsString("k1").get());
            dictionary->setObject(NSNumber::numberWithLongLong(7), nsString("k0"));
        }
        std::vector<std::string> keys;
        std::vector<long long> objects;
        dictionary->enumerateKeysAndObjectsUsingBlock([&](NSObject* key, NSObject* object) {
            keys.push_back(dynamic_cast<NSString*>(key)->text());
            objects.push_back(dynamic_cast<NSNumber*>(object)->longLongValue());
        });
        // The walk that holds nothing sees the same entries in the same order.
        std::size_t position = 0;
        dictionary->forEachEntry([&](NSObject* key, NSObject* object) {
            ASSERT_LT(position, keys.size()) << size;
            EXPECT_EQ(dynamic_cast<NSString*>(key)->text(), keys[position]) << size;
            EXPECT_EQ(dynamic_cast<NSNumber*>(object)->longLongValue(), objects[position]) << size;
            ++position;
        });
        EXPECT_EQ(position, keys.size()) << size;
        const Ref<NSArray> allKeys = dictionary->allKeys();
        ASSERT_EQ(keys.size(), allKeys->count()) << size;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i], keyText(allKeys.get(), i)) << size;
            const auto number = dictionary->objectForKey(nsString(keys[i]).get());
            EXPECT_EQ(objects[i], dynamic_cast<NSNumber*>(number.get())->longLongValue()) << size << " " << keys[i];
            EXPECT_EQ(dictionary->peekObjectForKey(nsString(keys[i]).get()), number.get()) << size;
        }
        EXPECT_EQ(dictionary->peekObjectForKey(nsString("absent").get()), nullptr) << size;
    }

    // Entries removed and added by the block: the entry in hand stays alive
    // and the walk goes on over what the dictionary holds.
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(0);
    for (const char* key : {"a", "b", "c"})
        dictionary->setObject(nsString(key), nsString(key));
    std::vector<std::string> seen;
    dictionary->enumerateKeysAndObjectsUsingBlock([&](NSObject* key, NSObject* object) {
        if (seen.empty()) {
            dictionary->removeObjectForKey(key);
            for (int i = 0; i < 20; ++i)
                dictionary->setObject(nsString("added"), nsString("n" + std::to_string(i)));
        }
        seen.push_back(dynamic_cast<NSString*>(key)->text() + "=" + dynamic_cast<NSString*>(object)->text());
    });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "a=a");
    EXPECT_EQ(seen[1], "c=c");  // "b" moved into the removed entry's place
    EXPECT_EQ(dictionary->count(), 22u);
}

// Small dictionaries are searched in place and larger ones through an
// index built when they grow: every size on both sides of that change finds
// each key, keeps storing order and stays right through removals and
// additions that cross it again.
TEST(NSDictionaryTest, LookupsHoldAtEverySizeThroughRemovalsAndRegrowth)
{
    for (int size : {1, 3, 15, 16, 17, 40}) {
        SCOPED_TRACE(size);
        auto dictionary = NSMutableDictionary::dictionaryWithCapacity(static_cast<std::size_t>(size % 2 ? size : 0));
        std::vector<std::string> expected;
        for (int i = 0; i < size; ++i) {
            expected.push_back("k" + std::to_string(i));
            dictionary->setObject(nsString(("v" + std::to_string(i)).c_str()), nsString(expected.back().c_str()));
        }
        // Every third key goes, then as many come back under new names.
        for (int i = 0; i < size; i += 3) {
            dictionary->removeObjectForKey(nsString(("k" + std::to_string(i)).c_str()).get());
            std::erase(expected, "k" + std::to_string(i));
        }
        for (int i = 0; i < size; i += 3) {
            expected.push_back("n" + std::to_string(i));
            dictionary->setObject(nsString(("w" + std::to_string(i)).c_str()), nsString(expected.back().c_str()));
        }
        ASSERT_EQ(dictionary->count(), expected.size());
        Ref<NSArray> keys = dictionary->allKeys();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(keyText(keys.get(), i), expected[i]);
            Ref<NSObject> value = dictionary->objectForKey(nsString(expected[i].c_str()).get());
            ASSERT_TRUE(value) << expected[i];
            const std::string wanted = (expected[i][0] == 'k' ? "v" : "w") + expected[i].substr(1);
            EXPECT_TRUE(value->isEqual(nsString(wanted.c_str()).get())) << expected[i];
        }
        for (int i = 0; i < size; i += 3)
            EXPECT_FALSE(dictionary->objectForKey(nsString(("k" + std::to_string(i)).c_str()).get()));
        EXPECT_TRUE(dictionary->isEqual(NSMutableDictionary::dictionaryWithDictionary(dictionary.get()).get()));
    }
}

// Keys that agree in length, in their first and last bytes, or in all but a
// byte in the middle are still told apart, and each is found by an equal copy.
TEST(NSDictionaryTest, StringKeysThatLookAlikeStayApart)
{
    using namespace std::string_literals;
    const std::string keys[] = {"aircraft_callsign",
                                "aircraft_model",
                                "blockOffDate",
                                "blockOnDate",
                                "abcdefgh-X-12345678",
                                "abcdefgh-Y-12345678",
                                "abcdefgh12345678",
                                "abcdefgh",
                                "abcdefg",
                                "",
                                "a\0b"s,
                                "a\0c"s,
                                "\xc3\xa9t\xc3\xa9"};
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(0);
    for (const std::string& key : keys)
        dictionary->setObject(nsString(std::string_view("value of " + key)), nsString(std::string_view(key)));
    // Stored as numbers, these differ from every string.
    dictionary->setObject(nsString("number"), NSNumber::numberWithLongLong(1));
    dictionary->setObject(nsString("string"), nsString("1"));
    ASSERT_EQ(dictionary->count(), std::size(keys) + 2);

    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        Ref<NSObject> value = dictionary->objectForKey(nsString(std::string_view(key)).get());
        ASSERT_TRUE(value);
        EXPECT_EQ(textOf(dynamic_cast<NSString*>(value.get())), "value of " + key);
    }
    EXPECT_EQ(textOf(dynamic_cast<NSString*>(dictionary->objectForKey(NSNumber::numberWithDouble(1).get()).get())),
              "number");
    EXPECT_EQ(textOf(dynamic_cast<NSString*>(dictionary->objectForKey(nsString("1").get()).get())), "string");
    for (const char* absent : {"aircraft_callsigo", "abcdefgh-Z-12345678", "a", "blockOnDatf"})
        EXPECT_FALSE(dictionary->objectForKey(nsString(absent).get())) << absent;

    // The same entries stored in the opposite order make an equal dictionary;
    // one changed value makes them differ.
    auto reversed = NSMutableDictionary::dictionaryWithCapacity(0);
    reversed->setObject(nsString("string"), nsString("1"));
    reversed->setObject(nsString("number"), NSNumber::numberWithDouble(1));
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        reversed->setObject(nsString(std::string_view("value of " + *key)), nsString(std::string_view(*key)));
    EXPECT_TRUE(dictionary->isEqual(reversed.get()));
    reversed->setObject(nsString("changed"), nsString("abcdefgh-Y-12345678"));
    EXPECT_EQ(reversed->count(), dictionary->count());
    EXPECT_FALSE(dictionary->isEqual(reversed.get()));

    // Removing one of a look-alike pair leaves the other.
    dictionary->removeObjectForKey(nsString("abcdefgh-X-12345678").get());
    EXPECT_FALSE(dictionary->objectForKey(nsString("abcdefgh-X-12345678").get()));
    EXPECT_TRUE(dictionary->objectForKey(nsString("abcdefgh-Y-12345678").get()));
}

TEST(NSDictionaryTest, EveryStoredStringKeyIsFoundAndNoOtherAtAnySmallSize)
{
    // Strings only, below the size that builds the index: the search by
    // tags must never pass over a key that is there.
    for (std::size_t size = 1; size < 16; ++size) {
        SCOPED_TRACE(size);
        auto dictionary = NSMutableDictionary::dictionaryWithCapacity(size);
        for (std::size_t i = 0; i < size; ++i)
            dictionary->setObject(NSNumber::numberWithLongLong(static_cast<long long>(i)),
                                  nsString("column_" + std::to_string(i)));
        for (std::size_t i = 0; i < size; ++i) {
            const Ref<NSObject> found = dictionary->objectForKey(nsString("column_" + std::to_string(i)).get());
            ASSERT_TRUE(found && found->isEqual(NSNumber::numberWithLongLong(static_cast<long long>(i)).get())) << i;
        }
        for (std::size_t i = size; i < size + 300; ++i)
            ASSERT_FALSE(dictionary->objectForKey(nsString("column_" + std::to_string(i)).get())) << i;
        EXPECT_FALSE(dictionary->objectForKey(NSNumber::numberWithLongLong(0).get()));

        // Gone, then back.
        const Ref<NSString> first = nsString("column_0");
        dictionary->removeObjectForKey(first.get());
        EXPECT_FALSE(dictionary->objectForKey(first.get()));
        EXPECT_EQ(dictionary->count(), size - 1);
        dictionary->setObject(nsString("again"), first);
        EXPECT_TRUE(dictionary->objectForKey(first.get())->isEqual(nsString("again").get()));
    }
}

TEST(NSDictionaryTest, AKeyThatIsNotAStringCanBeStoredAndDetected)
{
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(2);
    dictionary->setObject(nsString("first"), nsString("name"));
    dictionary->setObject(nsString("second"), NSNumber::numberWithLongLong(7));
    auto keys = dictionary->allKeys();
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_TRUE(dynamic_cast<NSString*>(keys->objectAtIndex(0).get()));
    EXPECT_FALSE(dynamic_cast<NSString*>(keys->objectAtIndex(1).get()));
    EXPECT_TRUE(dynamic_cast<NSNumber*>(keys->objectAtIndex(1).get()));
    EXPECT_TRUE(dictionary->objectForKey(NSNumber::numberWithDouble(7.0).get()));
}

TEST(NSDictionaryTest, NilObjectsAndKeysAreRefused)
{
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(0);
    try {
        dictionary->setObject(nullptr, nsString("key"));
        FAIL() << "a nil object was stored";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), NSInvalidArgumentException);
    }
    EXPECT_THROW(dictionary->setObject(nsString("value"), nullptr), NSException);
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_FALSE(dictionary->objectForKey(nullptr));
    // NSNull is how a container says "no value".
    dictionary->setObject(NSNull::null(), nsString("key"));
    EXPECT_EQ(dictionary->objectForKey(nsString("key").get()), NSNull::null());
}

TEST(NSDictionaryTest, AMutableDictionaryIsADictionaryByKind)
{
    Ref<NSObject> object = NSMutableDictionary::dictionaryWithCapacity(0);
    EXPECT_TRUE(dynamic_cast<NSDictionary*>(object.get()));
    EXPECT_FALSE(dynamic_cast<NSArray*>(object.get()));
}

}  // namespace
