// FoundationBridge: conversions between base values and platform values, in
// both directions and deeply (containers member by member). Free functions
// without state.
//
// | base value     | platform object                                  |
// |----------------|--------------------------------------------------|
// | BaseString     | NSString (UTF-8 both ways)                       |
// | BaseNumber     | NSNumber, always through a double                |
// | BaseDate       | NSDate (seconds since 1970)                      |
// | BaseBuffer     | NSData (bytes copied)                            |
// | BaseDictionary | NSMutableDictionary; from any NSDictionary       |
// | BaseArray      | NSMutableArray; from any NSArray                 |
// | anything else  | nothing: BaseNull, NSNull and other classes drop |
//
// Base classes are recognised by exact class name (typed containers answer
// "BaseArray" and "BaseDictionary"), platform classes by kind. The
// conversions are lossy where the two models differ: an integer or boolean
// number comes back as a double, and null values and unknown classes are
// left out of containers. A date inside a platform dictionary converts like
// any other date, so date settings survive a round trip.
#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class BaseArray;
class BaseBuffer;
class BaseDate;
class BaseDictionary;
class BaseNumber;
class BaseObject;
class BaseString;

// ---- base to platform (nil for null) ---------------------------------------

// By class name: "BaseString", "BaseNumber", "BaseDate", "BaseBuffer",
// "BaseDictionary", "BaseArray"; nil for any other class.
Ref<NSObject> nsObjectFromBaseObject(const BaseObject* object);
// The string's UTF-8 bytes. Null or invalid UTF-8: the empty string, or nil
// with `nilOnFailure`.
Ref<NSString> nsStringFromBaseString(const BaseString* string, bool nilOnFailure);
// The number's double value.
Ref<NSNumber> nsNumberFromBaseNumber(const BaseNumber* number);
Ref<NSDate> nsDateFromBaseDate(const BaseDate* date);
// A copy of the buffer's bytes (its length, not its capacity).
Ref<NSData> nsDataFromBaseBuffer(const BaseBuffer* buffer);
// Walks the dictionary under its lock. A key becomes an NSString (the empty
// string when it is not valid UTF-8); entries whose value converts to nil are
// left out.
Ref<NSMutableDictionary> nsDictionaryFromBaseDictionary(const BaseDictionary* dictionary);
// Items that convert to nil are left out; the order is kept.
Ref<NSMutableArray> nsArrayFromBaseArray(const BaseArray* array);

// ---- platform to base (null for nil; results owned by the current pool) -------

// By kind: NSString, NSNumber, NSDate, NSData, NSDictionary, NSArray; null
// for anything else (NSNull included).
BaseObject* baseObjectFromNSObject(const NSObject* object);
// A BaseNumber of the double kind.
BaseNumber* baseNumberFromNSNumber(const NSNumber* number);
BaseDate* baseDateFromNSDate(const NSDate* date);
BaseBuffer* baseBufferFromNSData(const NSData* data);
// Values convert as by baseObjectFromNSObject; entries whose value gives null
// are left out. Keys must be strings: at the first key that is not, the
// conversion logs "An exception occured while converting object <reason>"
// and returns the entries converted before it. Temporary objects of each
// entry are freed before the next, so a large property list keeps at most
// one entry's worth alive.
BaseDictionary* baseDictionaryFromNSDictionary(const NSDictionary* dictionary);
// Every element converted by baseObjectFromNSObject, null results left out.
BaseArray* baseArrayFromNSArray(const NSArray* array);
