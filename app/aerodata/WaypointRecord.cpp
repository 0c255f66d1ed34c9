/*
 * Reads and writes single values of a waypoint record, a dictionary in which the same key may hold
 * text or a number. The readers share one lookup and convert whichever kind they find, so callers
 * need not know how a value was stored. A null record, a missing key or a value of another class
 * reads as empty text or zero. The setters replace the value and fix its kind.
 */
#include "app/aerodata/WaypointRecord.h"

#include <cstdlib>

#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

namespace {

// Null for a null record as well as for a missing key, which spares the readers a check of their
// own.
Ref<NSObject> valueOf(const NSDictionary* record, const char* key)
{
    return record ? record->objectForKey(NSString::stringWithUTF8String(key).get()) : nullptr;
}

} // namespace

// Doubles use the number's own description; other kinds are written as whole numbers, so a stored
// true reads as "1".
std::string WaypointRecord::text(const NSDictionary* record, const char* key)
{
    Ref<NSObject> value = valueOf(record, key);
    if (auto* string = dynamic_cast<NSString*>(value.get()))
        return string->text();
    if (auto* number = dynamic_cast<NSNumber*>(value.get()))
        return number->kind() == NSNumber::Kind::Double ? number->description()
                                                        : std::to_string(number->longLongValue());
    return {};
}

// Text is parsed up to the first character that does not fit: "118.1 / 119.7 MHz" gives 118.1 and
// "one two seven" gives 0.
double WaypointRecord::number(const NSDictionary* record, const char* key)
{
    Ref<NSObject> value = valueOf(record, key);
    if (auto* number = dynamic_cast<NSNumber*>(value.get()))
        return number->doubleValue();
    if (auto* string = dynamic_cast<NSString*>(value.get()))
        return std::strtod(string->UTF8String(), nullptr);
    return 0;
}

// Text is read as decimal and stops at a point, so "12.9" gives 12.
long long WaypointRecord::integer(const NSDictionary* record, const char* key)
{
    Ref<NSObject> value = valueOf(record, key);
    if (auto* number = dynamic_cast<NSNumber*>(value.get()))
        return number->longLongValue();
    if (auto* string = dynamic_cast<NSString*>(value.get()))
        return std::strtoll(string->UTF8String(), nullptr, 10);
    return 0;
}

// An empty string counts as present, which text() cannot show.
bool WaypointRecord::has(const NSDictionary* record, const char* key) { return valueOf(record, key) != nullptr; }

// The setters need a record that is not null. Passing c_str() ends the text at its first zero
// byte.
void WaypointRecord::setText(NSMutableDictionary* record, const char* key, const std::string& value)
{
    record->setObject(NSString::stringWithUTF8String(value.c_str()), nsString(key));
}

void WaypointRecord::setDouble(NSMutableDictionary* record, const char* key, double value)
{
    record->setObject(NSNumber::numberWithDouble(value), nsString(key));
}

void WaypointRecord::setInteger(NSMutableDictionary* record, const char* key, long long value)
{
    record->setObject(NSNumber::numberWithLongLong(value), nsString(key));
}

void WaypointRecord::setBool(NSMutableDictionary* record, const char* key, bool value)
{
    record->setObject(NSNumber::numberWithBool(value), nsString(key));
}

// A record without the key reads as 0 and so is not a user row.
bool WaypointRecord::isUserRow(const NSDictionary* record) { return integer(record, "custom") == 1; }

// Null when there is no data text or it does not decode to a dictionary.
Ref<NSMutableDictionary> WaypointRecord::decodedData(const NSDictionary* record)
{
    const std::string blob = text(record, "data");
    if (blob.empty())
        return nullptr;
    // Autoreleased objects of the decoding go when this pool ends, so the result is converted
    // before returning.
    BaseAutoreleasePool pool;
    auto* decoded = dynamic_cast<BaseDictionary*>(decodeWaypointDataBlob(BaseString::stringWithCString(blob.c_str())));
    return decoded ? nsDictionaryFromBaseDictionary(decoded) : nullptr;
}
