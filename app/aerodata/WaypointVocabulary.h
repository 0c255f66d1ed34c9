#pragma once

#include <array>

#include "app/aerodata/WaypointSymbolProvider.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

// The per-type vocabulary of waypoints, for every screen and the map: a
// name, a symbol and a marker colour for each type code, the types a user
// waypoint may take, and the database owner's symbol of a record (an
// aerodrome's follows its runways). Pictures and colours, no views.
class WaypointVocabulary {
public:
    static constexpr int kTypeCount = 32;
    using SymbolTable = std::array<Ref<UIImage>, kTypeCount>;
    using ColorTable = std::array<Ref<UIColor>, kTypeCount>;

    // Fills the symbol and colour tables once (main thread, before any
    // drawing); until then both are empty.
    static void cacheSymbols();
    static const SymbolTable& symbolsLUT();
    static const ColorTable& colorsLUT();
    // nil for an empty entry or a code outside 0 to 31.
    static Ref<UIImage> imageForType(long long code);
    // Type code (a number) to its display name.
    static Ref<NSDictionary> types();
    // The codes a user waypoint may take, in the picker's order.
    static Ref<NSArray> typeValues();
    // The waypoint database owner's symbols (not owned); without one a
    // record shows the symbol of its type.
    static void setSymbolProvider(WaypointSymbolProvider* provider) noexcept;
    static WaypointSymbolProvider* symbolProvider() noexcept;
    // The provider's symbol of the record, else the one of its
    // "waypoint_type"; nil for neither.
    static Ref<UIImage> symbolForWaypoint(const NSDictionary* waypoint);
};
