#include "qlx/bridge/FoundationBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSNull.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string joined(std::vector<std::string> items, bool sorted, const char* open, const char* close)
{
    if (sorted)
        std::sort(items.begin(), items.end());
    std::string text = open;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + items[i];
    return text + close;
}

// A platform value as text: strings quoted, numbers with their kind, dates,
// data, containers (dictionary keys sorted); "nil" for nil.
std::string describe(const NSObject* object)
{
    if (!object)
        return "nil";
    if (auto* string = dynamic_cast<const NSString*>(object))
        return '"' + std::string(string->UTF8String()) + '"';
    if (auto* value = dynamic_cast<const NSNumber*>(object)) {
        const char* kind = value->kind() == NSNumber::Kind::Double    ? "double "
                           : value->kind() == NSNumber::Kind::Integer ? "integer "
                                                                      : "bool ";
        return kind + number(value->doubleValue());
    }
    if (auto* date = dynamic_cast<const NSDate*>(object))
        return "date " + number(date->timeIntervalSince1970());
    if (auto* data = dynamic_cast<const NSData*>(object))
        return "data " + std::string(static_cast<const char*>(data->bytes()), data->length());
    if (auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
        std::vector<std::string> entries;
        Ref<NSArray> keys = dictionary->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i) {
            Ref<NSObject> key = keys->objectAtIndex(i);
            entries.push_back(describe(key.get()) + ": " + describe(dictionary->objectForKey(key.get()).get()));
        }
        return joined(entries, true, "{", "}");
    }
    if (auto* array = dynamic_cast<const NSArray*>(object)) {
        std::vector<std::string> items;
        for (std::size_t i = 0; i < array->count(); ++i)
            items.push_back(describe(array->objectAtIndex(i).get()));
        return joined(items, false, "[", "]");
    }
    return "other";
}

// A base value in the same words; "null" for null.
std::string describe(const BaseObject* object)
{
    if (!object)
        return "null";
    if (BaseObject::hasClassName(object, "BaseString"))
        return '"' + std::string(static_cast<const BaseString*>(object)->view()) + '"';
    if (BaseObject::hasClassName(object, "BaseNumber")) {
        auto* value = static_cast<const BaseNumber*>(object);
        const char* kind = value->kind() == BaseNumber::kindDouble    ? "double "
                           : value->kind() == BaseNumber::kindInteger ? "integer "
                                                                      : "boolean ";
        return kind + number(value->doubleValue());
    }
    if (BaseObject::hasClassName(object, "BaseDate"))
        return "date " + number(static_cast<const BaseDate*>(object)->seconds());
    if (BaseObject::hasClassName(object, "BaseBuffer")) {
        auto* buffer = static_cast<const BaseBuffer*>(object);
        return "buffer " + std::string(buffer->bytes(), buffer->length());
    }
    if (BaseObject::hasClassName(object, "BaseDictionary")) {
        std::vector<std::string> entries;
        for (BaseDictionary::ConstIterator it(static_cast<const BaseDictionary*>(object)); it; it.next())
            entries.push_back(describe(it.key()) + ": " + describe(it.object()));
        return joined(entries, true, "{", "}");
    }
    if (BaseObject::hasClassName(object, "BaseArray")) {
        std::vector<std::string> items;
        for (BaseArray::ConstIterator it(static_cast<const BaseArray*>(object)); it; it.next())
            items.push_back(describe(it.object()));
        return joined(items, false, "[", "]");
    }
    return "other";
}

TEST(FoundationBridge, BaseValuesBecomePlatformValues)
{
    BaseAutoreleasePool pool;
    auto* buffer = new (0) BaseBuffer(64);
    buffer->appendBytes("abc", 3);

    auto* list = new (0) BaseArray();
    list->addObject(new (0) BaseNumber(1));
    list->addObject(BaseNull::null());
    list->addObject(baseString("y"));

    auto* dictionary = new (0) BaseDictionary();
    dictionary->setObjectForKey(baseString("x"), baseString("s"));
    dictionary->setObjectForKey(BaseNull::null(), baseString("null"));
    dictionary->setObjectForKey(new (0) BaseObject(), baseString("other"));
    dictionary->setObjectForKey(list, baseString("list"));
    dictionary->setObjectForKey(new (0) BaseDate(5.0), baseString("when"));
    dictionary->setObjectForKey(baseString("bad key"), baseString("\xff"));

    auto* typed = new (0) BaseTypedArray<BaseString>();
    typed->addObject(baseString("a"));
    typed->addObject(baseString("b"));

    const std::pair<const BaseObject*, std::string> cases[] = {
        {baseString("abc"), "\"abc\""},
        {baseString("h\xc3\xa9llo"), "\"h\xc3\xa9llo\""},
        {new (0) BaseNumber(7), "double 7"},
        {new (0) BaseNumber(true), "double 1"},
        {new (0) BaseNumber(2.5), "double 2.5"},
        {new (0) BaseDate(1000.5), "date 1000.5"},
        {buffer, "data abc"},
        {dictionary, "{\"\": \"bad key\", \"list\": [double 1, \"y\"], \"s\": \"x\", \"when\": date 5}"},
        {typed, "[\"a\", \"b\"]"},
        {BaseNull::null(), "nil"},
        {new (0) BaseObject(), "nil"},
        {nullptr, "nil"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(describe(nsObjectFromBaseObject(value).get()), expected) << describe(value);
}

TEST(FoundationBridge, TextThatIsNotUTF8BecomesEmptyOrNilOnRequest)
{
    BaseAutoreleasePool pool;
    for (const BaseString* string : {baseString("\xff\xfe"), static_cast<BaseString*>(nullptr)}) {
        EXPECT_EQ(describe(nsStringFromBaseString(string, false).get()), "\"\"");
        EXPECT_EQ(nsStringFromBaseString(string, true), nullptr);
    }
    EXPECT_EQ(describe(nsStringFromBaseString(baseString("ok"), true).get()), "\"ok\"");
}

TEST(FoundationBridge, PlatformValuesBecomeBaseValues)
{
    BaseAutoreleasePool pool;
    auto nested = NSMutableDictionary::dictionaryWithCapacity(1);
    nested->setObject(nsString("v"), nsString("k"));
    auto list = NSMutableArray::arrayWithCapacity(4);
    list->addObject(NSNumber::numberWithLongLong(7));
    list->addObject(NSNull::null());
    list->addObject(nsString("x"));
    list->addObject(NSDate::dateWithTimeIntervalSince1970(5));
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(5);
    dictionary->setObject(NSNumber::numberWithBool(true), nsString("flag"));
    dictionary->setObject(NSNull::null(), nsString("null"));
    dictionary->setObject(NSDate::dateWithTimeIntervalSince1970(5), nsString("when"));
    dictionary->setObject(nested, nsString("nested"));
    dictionary->setObject(list, nsString("list"));
    dictionary->setObject(NSData::dataWithBytes("ab", 2), nsString("data"));

    const std::pair<Ref<NSObject>, std::string> cases[] = {
        {nsString("h\xc3\xa9llo"), "\"h\xc3\xa9llo\""},
        {NSString::stringWithBytes("ab\0cd", 5), "\"ab\""},
        {NSNumber::numberWithLongLong(7), "double 7"},
        {NSNumber::numberWithBool(true), "double 1"},
        {NSNumber::numberWithDouble(-0.5), "double -0.5"},
        {NSDate::dateWithTimeIntervalSince1970(1000.5), "date 1000.5"},
        {NSData::dataWithBytes("abc", 3), "buffer abc"},
        {list, "[double 7, \"x\", date 5]"},
        {dictionary,
         "{\"data\": buffer ab, \"flag\": double 1, \"list\": [double 7, \"x\", date 5], \"nested\": {\"k\": \"v\"}, "
         "\"when\": date 5}"},
        {NSNull::null(), "null"},
        {nullptr, "null"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(describe(baseObjectFromNSObject(value.get())), expected) << describe(value.get());
    EXPECT_EQ(describe(BaseStringBridge::fromNSString(nullptr)), "\"\"");
}

TEST(FoundationBridge, ABooleanComesBackAsADouble)
{
    BaseAutoreleasePool pool;
    auto* flag = new (0) BaseNumber(true);
    EXPECT_EQ(describe(baseObjectFromNSObject(nsObjectFromBaseObject(flag).get())), "double 1");
}

TEST(FoundationBridge, AKeyThatIsNotAStringIsLoggedAndEndsTheConversion)
{
    BaseAutoreleasePool pool;
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(3);
    dictionary->setObject(NSNumber::numberWithLongLong(1), nsString("a"));
    dictionary->setObject(nsString("x"), NSNumber::numberWithLongLong(2));
    dictionary->setObject(NSNumber::numberWithLongLong(3), nsString("c"));
    auto list = NSMutableArray::arrayWithCapacity(2);
    list->addObject(dictionary);
    list->addObject(nsString("after"));

    CapturingDiagnostics diagnostics;
    BaseObject* converted = baseObjectFromNSObject(list.get());
    const std::string log = diagnostics.text(Diagnostics::Level::info, Diagnostics::kPlatformLogArea);
    EXPECT_EQ(describe(converted), "[{\"a\": double 1}, \"after\"]");
    EXPECT_NE(log.find("An exception occured while converting object the key 2 is not a string"),
              std::string::npos)
        << log;
}

}  // namespace
