// The keys of a navigation plan dictionary and of its waypoint records, and
// the typed reads the plan code shares. A plan is one mutable dictionary
// ("waypoint_name", "Legs", "saveName", "wind_speed", "wind_from",
// "cruise_speed"); its "Legs" hold mutable waypoint records keyed by the
// waypoint database's column names.
#pragma once

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class NavPlanRecord {
public:
    static constexpr char kTitleKey[] = "waypoint_name";
    static constexpr char kLegsKey[] = "Legs";
    static constexpr char kSaveNameKey[] = "saveName";
    static constexpr char kWindSpeedKey[] = "wind_speed";
    static constexpr char kWindFromKey[] = "wind_from";
    static constexpr char kCruiseSpeedKey[] = "cruise_speed";

    static constexpr char kIdentifierKey[] = "waypoint_id";
    static constexpr char kNameKey[] = "waypoint_name";
    static constexpr char kTypeKey[] = "waypoint_type";
    static constexpr char kLatitudeKey[] = "waypoint_latitude";
    static constexpr char kLongitudeKey[] = "waypoint_longitude";
    static constexpr char kElevationKey[] = "waypoint_elevation";
    // An image: it may travel with a record between screens, never inside a plan.
    static constexpr char kSymbolKey[] = "waypoint_symbol";

    // nil for a missing dictionary or key.
    static Ref<NSObject> object(const NSDictionary* dictionary, const char* key);
    // The number's value, or the default for a missing key or another kind.
    static double doubleValue(const NSDictionary* dictionary, const char* key, double defaultValue);
    // The text, or nil for a missing key or another kind.
    static Ref<NSString> string(const NSDictionary* dictionary, const char* key);
    static std::string text(const NSDictionary* dictionary, const char* key);
    // The plan's "Legs" as an array, or nil.
    static Ref<NSArray> legs(const NSDictionary* plan);
    // The record at the index as a dictionary, or nil.
    static Ref<NSDictionary> recordAtIndex(const NSArray* legs, std::size_t index);

    // A new mutable dictionary with every entry of the record but the one named.
    static Ref<NSMutableDictionary> mutableCopyWithout(const NSDictionary* record, const char* key);
    // A new, empty plan: the localised "kUntitled" title and no legs.
    static Ref<NSMutableDictionary> newPlan();
};
