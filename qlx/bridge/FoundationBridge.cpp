/*
 * Converts values between the base and platform object models through two mirrored sets of
 * functions. In each direction a dispatcher picks the converter for an object's class, and the
 * container converters call the dispatcher again for every member, so nesting is followed to any
 * depth. Members that the dispatcher cannot convert come back null, and the containers leave them
 * out. Platform results are returned as owning references, while base results belong to the
 * current pool.
 */
#include "qlx/bridge/FoundationBridge.h"

#include <string>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// A platform dictionary takes any object as a key, the base one only strings.
const NSString* stringKey(const NSObject* key)
{
    // The exception is caught in baseDictionaryFromNSDictionary, where it ends the walk over the
    // keys.
    const auto* string = dynamic_cast<const NSString*>(key);
    if (!string)
        throw NSException(NSInvalidArgumentException, "the key " + key->description() + " is not a string");
    return string;
}

}  // namespace

// ---- base to platform --------------------------------------------------------------

Ref<NSObject> nsObjectFromBaseObject(const BaseObject* object)
{
    if (!object)
        return nullptr;
    // These are exact name matches, and each one justifies the static_cast that follows it.
    if (BaseObject::hasClassName(object, "BaseString"))
        return nsStringFromBaseString(static_cast<const BaseString*>(object), false);
    if (BaseObject::hasClassName(object, "BaseNumber"))
        return nsNumberFromBaseNumber(static_cast<const BaseNumber*>(object));
    if (BaseObject::hasClassName(object, "BaseDate"))
        return nsDateFromBaseDate(static_cast<const BaseDate*>(object));
    if (BaseObject::hasClassName(object, "BaseBuffer"))
        return nsDataFromBaseBuffer(static_cast<const BaseBuffer*>(object));
    if (BaseObject::hasClassName(object, "BaseDictionary"))
        return nsDictionaryFromBaseDictionary(static_cast<const BaseDictionary*>(object));
    if (BaseObject::hasClassName(object, "BaseArray"))
        return nsArrayFromBaseArray(static_cast<const BaseArray*>(object));
    return nullptr;
}

Ref<NSString> nsStringFromBaseString(const BaseString* string, bool nilOnFailure)
{
    // A null string and a failed conversion both leave `converted` nil, so one test serves both.
    // Null text gives nil when `nilOnFailure` is true and an empty string otherwise.
    Ref<NSString> converted = string ? NSString::stringWithBytes(string->bytes(), string->length()) : nullptr;
    if (converted || nilOnFailure)
        return converted;
    return NSString::stringWithBytes("", 0);
}

Ref<NSNumber> nsNumberFromBaseNumber(const BaseNumber* number)
{
    return number ? NSNumber::numberWithDouble(number->doubleValue()) : nullptr;
}

Ref<NSDate> nsDateFromBaseDate(const BaseDate* date)
{
    // Both sides count from 1970, so no shift between epochs is needed.
    return date ? NSDate::dateWithTimeIntervalSince1970(date->seconds()) : nullptr;
}

Ref<NSData> nsDataFromBaseBuffer(const BaseBuffer* buffer)
{
    return buffer ? NSData::dataWithBytes(buffer->bytes(), buffer->length()) : nullptr;
}

Ref<NSMutableDictionary> nsDictionaryFromBaseDictionary(const BaseDictionary* dictionary)
{
    if (!dictionary)
        return nullptr;
    Ref<NSMutableDictionary> result = NSMutableDictionary::dictionaryWithCapacity(dictionary->count());
    // The iterator lives for the whole loop, so nested values are converted while this dictionary
    // is still locked.
    for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
        // Keys that are not valid UTF-8 all turn into the empty string, so of several such entries
        // only the last one visited remains.
        Ref<NSObject> value = nsObjectFromBaseObject(it.object());
        if (value)
            result->setObject(std::move(value), nsStringFromBaseString(it.key(), false));
    }
    return result;
}

Ref<NSMutableArray> nsArrayFromBaseArray(const BaseArray* array)
{
    if (!array)
        return nullptr;
    Ref<NSMutableArray> result = NSMutableArray::arrayWithCapacity(array->count());
    for (BaseArray::ConstIterator it(array); it; it.next()) {
        // Dropping an item moves the later ones forward: an array of 1, BaseNull and 2 becomes 1.0
        // and 2.0, so indexes need not match the source.
        Ref<NSObject> item = nsObjectFromBaseObject(it.object());
        if (item)
            result->addObject(std::move(item));
    }
    return result;
}

// ---- platform to base --------------------------------------------------------------

BaseObject* baseObjectFromNSObject(const NSObject* object)
{
    // A dynamic_cast of nil gives null, so a nil object fails every test and reaches the final
    // return. Subclasses pass as well, which lets mutable containers through.
    if (const auto* string = dynamic_cast<const NSString*>(object))
        return BaseStringBridge::fromNSString(string);
    if (const auto* number = dynamic_cast<const NSNumber*>(object))
        return baseNumberFromNSNumber(number);
    if (const auto* date = dynamic_cast<const NSDate*>(object))
        return baseDateFromNSDate(date);
    if (const auto* data = dynamic_cast<const NSData*>(object))
        return baseBufferFromNSData(data);
    if (const auto* dictionary = dynamic_cast<const NSDictionary*>(object))
        return baseDictionaryFromNSDictionary(dictionary);
    if (const auto* array = dynamic_cast<const NSArray*>(object))
        return baseArrayFromNSArray(array);
    return nullptr;
}

BaseNumber* baseNumberFromNSNumber(const NSNumber* number)
{
    // The new (0) form hands the object to the current pool, unlike the plain new in
    // BaseStringBridge::initWithNSString, which leaves the reference with the caller. An integer 3
    // arrives as 3.0, and integers beyond 2^53 may be rounded.
    return number ? new (0) BaseNumber(number->doubleValue()) : nullptr;
}

BaseDate* baseDateFromNSDate(const NSDate* date)
{
    return date ? new (0) BaseDate(date->timeIntervalSince1970()) : nullptr;
}

BaseBuffer* baseBufferFromNSData(const NSData* data)
{
    return data ? new (0) BaseBuffer(data->bytes(), static_cast<uint32_t>(data->length())) : nullptr;
}

BaseDictionary* baseDictionaryFromNSDictionary(const NSDictionary* dictionary)
{
    if (!dictionary)
        return nullptr;
    // The result must be created before entryPool exists. It then belongs to the caller's pool and
    // survives both the clearing between entries and the end of this function.
    auto* result = new (0) BaseDictionary();
    BaseAutoreleasePool entryPool;
    try {
        Ref<NSArray> keys = dictionary->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i) {
            // What the previous entry made and the result does not hold goes now.
            entryPool.removeAllObjects();
            Ref<NSObject> key = keys->objectAtIndex(i);
            BaseObject* value = baseObjectFromNSObject(dictionary->objectForKey(key.get()).get());
            // The key is checked only once its value has converted, so an entry with a dropped
            // value does not end the walk even if its key is not a string.
            if (value)
                result->setObjectForKey(value, BaseStringBridge::fromNSString(stringKey(key.get())));
        }
    } catch (const NSException& exception) {
        // A nested dictionary catches its own bad key here, so only that inner one is cut short
        // and the outer walk goes on.
        NSLog("An exception occured while converting object %@", exception.reason());
    }
    return result;
}

BaseArray* baseArrayFromNSArray(const NSArray* array)
{
    if (!array)
        return nullptr;
    auto* result = new (0) BaseArray();
    // There is no inner pool here, so the temporaries of all elements stay alive until the current
    // pool is emptied.
    for (std::size_t i = 0; i < array->count(); ++i) {
        if (BaseObject* item = baseObjectFromNSObject(array->objectAtIndex(i).get()))
            result->addObject(item);
    }
    return result;
}
