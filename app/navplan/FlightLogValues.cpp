/*
 * Converts between dictionary entries and plain C++ values. Reads fetch the entry through
 * `objectIn` and then decide by its runtime type, so callers need not know whether a number was
 * stored as a number or as text. Writes box numbers and flags as NSNumber and end in `put`. No
 * state is kept between calls. Reading accepts a null dictionary, writing needs a real one.
 */
#include "app/navplan/FlightLogValues.h"

#include <cstdlib>

#include "platform/foundation/NSStringFromText.h"

Ref<NSObject> FlightLogValues::objectIn(const NSDictionary* dictionary, const char* key)
{
    return dictionary ? dictionary->objectForKey(nsString(key).get()) : nullptr;
}

double FlightLogValues::doubleOf(const NSObject* value, double missing)
{
    if (const auto* number = dynamic_cast<const NSNumber*>(value))
        return number->doubleValue();
    if (const auto* string = dynamic_cast<const NSString*>(value)) {
        char* end = nullptr;
        const double parsed = std::strtod(string->UTF8String(), &end);
        // strtod leaves `end` at the start when it can read nothing, so "abc" gives `missing`.
        // Trailing text is ignored: "12.5 nm" gives 12.5.
        if (end != string->UTF8String())
            return parsed;
    }
    return missing;
}

long long FlightLogValues::integerOf(const NSObject* value, long long missing)
{
    if (const auto* number = dynamic_cast<const NSNumber*>(value))
        return number->longLongValue();
    if (const auto* string = dynamic_cast<const NSString*>(value)) {
        char* end = nullptr;
        const long long parsed = std::strtoll(string->UTF8String(), &end, 10);
        // Base 10 parsing stops at the first character that is not a digit: "12.7" gives 12, and
        // "1e3" gives 1 where `doubleOf` gives 1000.
        if (end != string->UTF8String())
            return parsed;
    }
    return missing;
}

double FlightLogValues::doubleIn(const NSDictionary* dictionary, const char* key, double missing)
{
    return doubleOf(objectIn(dictionary, key).get(), missing);
}

long long FlightLogValues::integerIn(const NSDictionary* dictionary, const char* key, long long missing)
{
    return integerOf(objectIn(dictionary, key).get(), missing);
}

bool FlightLogValues::boolIn(const NSDictionary* dictionary, const char* key)
{
    // A missing entry reads as 0 and therefore as false. A text counts by its number: "1" is true,
    // but "true" holds no number and is false.
    return doubleIn(dictionary, key) != 0;
}

Ref<NSString> FlightLogValues::stringIn(const NSDictionary* dictionary, const char* key)
{
    const Ref<NSObject> value = objectIn(dictionary, key);
    if (auto* string = dynamic_cast<NSString*>(value.get()))
        return Ref<NSString>(string);
    if (const auto* number = dynamic_cast<const NSNumber*>(value.get()))
        return nsString(number->description());
    return nullptr;
}

void FlightLogValues::put(NSMutableDictionary* dictionary, const char* key, Ref<NSObject> value)
{
    dictionary->setObject(std::move(value), nsString(key));
}

void FlightLogValues::putDouble(NSMutableDictionary* dictionary, const char* key, double value)
{
    put(dictionary, key, NSNumber::numberWithDouble(value));
}

void FlightLogValues::putInteger(NSMutableDictionary* dictionary, const char* key, long long value)
{
    put(dictionary, key, NSNumber::numberWithLongLong(value));
}

void FlightLogValues::putBool(NSMutableDictionary* dictionary, const char* key, bool value)
{
    put(dictionary, key, NSNumber::numberWithBool(value));
}
