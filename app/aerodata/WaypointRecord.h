// WaypointRecord: reading and writing the values of waypoint records, the
// mutable dictionaries keyed by the waypoint tables' column names that the
// platform layer's lookups hand around. Values read from a database are
// texts; lookups replace some with numbers; both read alike here.
#pragma once

#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/Ref.h"

class WaypointRecord {
public:
    // The value as a text ("" when absent); a number as its decimal text.
    static std::string text(const NSDictionary* record, const char* key);
    // The value as a number (0 when absent or not a number).
    static double number(const NSDictionary* record, const char* key);
    static long long integer(const NSDictionary* record, const char* key);
    static bool has(const NSDictionary* record, const char* key);
    static void setText(NSMutableDictionary* record, const char* key, const std::string& value);
    static void setDouble(NSMutableDictionary* record, const char* key, double value);
    static void setInteger(NSMutableDictionary* record, const char* key, long long value);
    static void setBool(NSMutableDictionary* record, const char* key, bool value);
    // Whether the row came from the user's own waypoints ("custom" 1).
    static bool isUserRow(const NSDictionary* record);
    // The decoded "data" blob of a row, as a new mutable dictionary; nil
    // when the row has none or it does not decode.
    static Ref<NSMutableDictionary> decodedData(const NSDictionary* record);
};
