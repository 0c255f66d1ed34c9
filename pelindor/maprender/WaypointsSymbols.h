// WaypointsSymbols: how a waypoint looks on the map. The symbol of each
// waypoint type, the nineteen aerodrome symbols turned to the main runway's
// direction, each type's colour, label style and label offset, and the type
// predicates and display names that go with them.
//
// Everything is made at construction (the pictures from the images folder,
// StoragePaths::imagesPath) and only read afterwards, from any thread,
// without a lock. Labels are handed out as a new string per call, so that
// threads that set a label's text never share one.
#pragma once

#include <atomic>

#include "qlx/core/BaseObject.h"

class BaseColor;
class BaseDictionary;
class BaseDrawString;
class BaseImage;
class BaseString;

class WaypointsSymbols : public BaseObject {
public:
    static constexpr int kRunwaySymbolCount = 19;
    // Waypoint type codes 0 to 31 index the type tables.
    static constexpr int kTypeCount = 32;

    // Where a label goes beside its symbol, in points.
    struct LabelOffset {
        double dx;
        double dy;
        bool operator==(const LabelOffset&) const = default;
    };

    // The singleton, made on first use.
    static WaypointsSymbols* sharedInstance();

    // A set of its own (tests); the application uses the singleton.
    WaypointsSymbols();
    ~WaypointsSymbols() override;

    // The symbol to draw for a waypoint dictionary ("waypoint_type", and for
    // an aerodrome "runwayAngle" or else "main_runway_orientation");
    // borrowed, never null once the pictures have loaded.
    BaseImage* imageForWaypoint(const BaseDictionary* waypoint) const;
    // The colour of the waypoint's type; borrowed; null for a type without
    // one and for codes outside 0 to 31.
    BaseColor* colorForWaypoint(const BaseDictionary* waypoint) const;
    // A new pool-owned label in the type's style (empty text; the caller sets
    // its own), with the type's offset copied into `offset`. Null for codes
    // outside 0 to 31, whose offset is the default one.
    BaseDrawString* labelForType(int type, LabelOffset* offset) const;

    static LabelOffset labelOffsetForType(int type);
    // 1, 4, 5, 6, 7.
    static bool isAirfieldType(int type);
    // The aerodromes that carry a runway direction: 1, 6, 7.
    static bool isRunwayAirfieldType(int type);
    // 10 to 16.
    static bool isNavaidType(int type);
    // Exactly four bytes, each a capital letter A to Z; false for null.
    static bool isIcaoLocationIndicator(const BaseString* text);
    // The display name of a type; "Unknown" for codes without a name.
    static BaseString* waypointTypeName(int type);

private:
    static std::atomic<WaypointsSymbols*> shared_;

    BaseImage* runwaySymbols_[kRunwaySymbolCount] = {};
    BaseImage* typeImages_[kTypeCount] = {};
    BaseColor* typeColors_[kTypeCount] = {};
    BaseDrawString* typeLabels_[kTypeCount] = {};
    LabelOffset labelOffsets_[kTypeCount] = {};
};
