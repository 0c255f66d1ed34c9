#pragma once

#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Reading and writing the dictionaries of the flight log (time-log states,
// logbook records, detector states): texts and numbers by key, either kind
// read as the other, a missing or unreadable entry as the default.
class FlightLogValues {
public:
    static Ref<NSObject> objectIn(const NSDictionary* dictionary, const char* key);
    // A number, or a text that reads as one; `missing` otherwise.
    static double doubleOf(const NSObject* value, double missing = 0);
    static long long integerOf(const NSObject* value, long long missing = 0);
    // A number, or a text that reads as one.
    static double doubleIn(const NSDictionary* dictionary, const char* key, double missing = 0);
    static long long integerIn(const NSDictionary* dictionary, const char* key, long long missing = 0);
    static bool boolIn(const NSDictionary* dictionary, const char* key);
    // A text as it is, a number as its description; nil otherwise.
    static Ref<NSString> stringIn(const NSDictionary* dictionary, const char* key);

    static void put(NSMutableDictionary* dictionary, const char* key, Ref<NSObject> value);
    static void putDouble(NSMutableDictionary* dictionary, const char* key, double value);
    static void putInteger(NSMutableDictionary* dictionary, const char* key, long long value);
    static void putBool(NSMutableDictionary* dictionary, const char* key, bool value);
};
