/*
 * Answers what a waypoint type code is called, which picture and marker colour it has and which
 * codes a user may pick. Pictures and colours sit in arrays indexed by the code, which stay empty
 * until cacheSymbols has run; the names and the user's codes are built on first use and shared
 * from then on. The symbol of a record comes from the installed provider, or from the record's
 * type code when none is installed.
 */
#include "app/aerodata/WaypointVocabulary.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

// The code is used as an array index without a check, so it must stay below kTypeCount.
struct TypeSymbol {
    int code;
    const char* image;
    // Red, green, blue; a negative red for no marker colour.
    double red, green, blue;
};

// Only red is compared with this, so green and blue of such an entry mean nothing.
constexpr double kNoColor = -1;
constexpr TypeSymbol kTypeSymbols[] = {
    {1, "airport.png", 0.5, 0, 0.5},         {2, "fix_b.png", 0, 0, 1},
    {3, "waypoint_r.png", 0, 0, 0},          {4, "heliport.png", 0.5, 0, 0.5},
    {5, "seaplane_base.png", 0.5, 0, 0.5},   {8, "waypoint_p.png", 1, 0, 0.8},
    {10, "dme_o.png", 1, 0.5, 0},            {11, "ndb_o.png", 1, 0.5, 0},
    {12, "vor_o.png", 1, 0.5, 0},            {13, "ndbdme_o.png", 1, 0.5, 0},
    {14, "vordme_o.png", 1, 0.5, 0},         {15, "tacan_o.png", 1, 0.5, 0},
    {16, "vortac_o.png", 1, 0.5, 0},         {30, "mount.png", kNoColor, 0, 0},
    {31, "populated_place.png", kNoColor, 0, 0},
};

struct TypeName {
    int code;
    const char* name;
};

// Not the same set as the symbols: 0 has a name but no picture, 30 and 31 have a picture but no
// name.
constexpr TypeName kTypeNames[] = {
    {0, "Unknown"}, {1, "Aerodrome"}, {2, "Reporting point"}, {3, "User Waypoint"}, {4, "Heliport"},
    {5, "Seaplane base"}, {8, "IFR Waypoint"}, {10, "DME"}, {11, "NDB"}, {12, "VOR"}, {13, "NDB/DME"},
    {14, "VOR/DME"}, {15, "TACAN"}, {16, "VORTAC"},
};

// NDB/DME (13) is not offered to user waypoints.
constexpr int kUserTypeValues[] = {3, 2, 1, 4, 5, 8, 10, 11, 12, 14, 15, 16};

// Read without a lock, so cacheSymbols must be done before another thread looks anything up.
WaypointVocabulary::SymbolTable symbols;
WaypointVocabulary::ColorTable colors;
std::once_flag symbolsCached;
// A bare pointer: the provider has to be replaced or set to null before it is destroyed.
std::atomic<WaypointSymbolProvider*> installedSymbolProvider{nullptr};

}  // namespace

void WaypointVocabulary::cacheSymbols()
{
    std::call_once(symbolsCached, [] {
        for (const TypeSymbol& entry : kTypeSymbols) {
            symbols[entry.code] = UIImage::imageNamed(entry.image);
            if (entry.red != kNoColor)
                colors[entry.code] = UIColor::colorWithRed(entry.red, entry.green, entry.blue, 1);
        }
    });
}

const WaypointVocabulary::SymbolTable& WaypointVocabulary::symbolsLUT()
{
    return symbols;
}

const WaypointVocabulary::ColorTable& WaypointVocabulary::colorsLUT()
{
    return colors;
}

Ref<UIImage> WaypointVocabulary::imageForType(long long code)
{
    // The range is tested before the cast, which would turn -1 into a huge index. A code in range
    // but without an entry, such as 6, gives null.
    return code >= 0 && code < kTypeCount ? symbols[static_cast<std::size_t>(code)] : Ref<UIImage>();
}

Ref<NSDictionary> WaypointVocabulary::types()
{
    static NSDictionary* const shared = [] {
        Ref<NSMutableDictionary> names = NSMutableDictionary::dictionaryWithCapacity(std::size(kTypeNames));
        for (const TypeName& entry : kTypeNames)
            names->setObject(nsString(entry.name), NSNumber::numberWithLongLong(entry.code));
        return keptForever<NSDictionary>(names.get());
    }();
    return Ref<NSDictionary>(shared);
}

Ref<NSArray> WaypointVocabulary::typeValues()
{
    static NSArray* const shared = [] {
        Ref<NSMutableArray> values = NSMutableArray::arrayWithCapacity(std::size(kUserTypeValues));
        for (int code : kUserTypeValues)
            values->addObject(NSNumber::numberWithLongLong(code));
        return keptForever<NSArray>(values.get());
    }();
    return Ref<NSArray>(shared);
}

void WaypointVocabulary::setSymbolProvider(WaypointSymbolProvider* provider) noexcept
{
    installedSymbolProvider.store(provider);
}

WaypointSymbolProvider* WaypointVocabulary::symbolProvider() noexcept
{
    return installedSymbolProvider.load();
}

Ref<UIImage> WaypointVocabulary::symbolForWaypoint(const NSDictionary* waypoint)
{
    // Loaded once, so the pointer tested is the pointer called. The provider's answer is final,
    // null included.
    if (WaypointSymbolProvider* provider = installedSymbolProvider.load())
        return provider->symbolForWaypoint(waypoint);
    Ref<NSObject> code = waypoint ? waypoint->objectForKey(nsString("waypoint_type").get()) : Ref<NSObject>();
    // A null record, a missing type and a type that is no number all end up as null here.
    auto* number = dynamic_cast<NSNumber*>(code.get());
    return number ? imageForType(number->longLongValue()) : Ref<UIImage>();
}
