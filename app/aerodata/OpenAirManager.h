// OpenAirManager: the airspaces seen from the map view, and the module
// through which the user brings airspace files in.
//
// It keeps the zones within about 1.5° of the map centre, read from the
// installed built-in "airspaces.db" (read-only; none when "activeDB" is 1)
// and the user database, and the ones that pass the map's class mask and
// altitude filter; when that set changes it has the map render its cells
// again. Zones are told apart by (database, id): a user zone whose id equals
// a built-in one is a zone of its own.
//
// The web transfer page's "Airspaces" module lists the user airspace files
// (all zones imported under one tag), imports OpenAir (".txt") and TNP
// (".air") files into the user database and deletes them by tag. Every value
// reaches SQLite bound.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Ref.h"

class OpenAirManager : public NSObject {
public:
    // Half the side of the area around the centre, degrees of latitude.
    static constexpr double kAreaHalfSide = 1.5;
    static constexpr char kImportFileName[] = "import.aspc";

    // The user database as its owner has it open now (nil when there is none).
    using UserDatabaseProvider = std::function<Ref<SQLWrapperObjC>()>;

    // Created on first use, from the main thread: the installed built-in
    // database and the waypoint owner's user database.
    static OpenAirManager* sharedManager();

    // Reads "zonesFilteredMask" and "zonesAlt" from the defaults (writing the
    // default mask and "zonesAlt" when the mask is missing) and opens the
    // built-in database at the path read-only, unless "activeDB" is 1.
    OpenAirManager(Ref<NSUserDefaults> defaults, const std::string& builtInDatabasePath,
                   UserDatabaseProvider userDatabase);

    // Stored for the next updateFilteredZones.
    void setFilterAltitude(int altitude, uint32_t zonesMask);
    int filteredAltitude() const;
    uint32_t fileredMask() const;
    // The aircraft's altitude (feet) used in automatic mode.
    void setAutoAltitude(int feet);

    // Reloads the zones around the point and refilters on the main thread,
    // waiting for it; the map view calls it on a thread of its own.
    void updateZonesCacheForLon(double longitude, double latitude);
    // Rebuilds the filtered list (main thread); asks the map to render again
    // when it changed.
    void updateFilteredZones();
    // Copies of the lists: zone records, dictionaries of column name to text
    // with "zone_source" (0 the built-in database, 1 the user database).
    Ref<NSArray> cachedZones();
    Ref<NSArray> filteredZones();

    // ---- the web transfer page's module ---------------------------------------
    // One entry per user airspace file: "file_name" (the tag), "file_id"
    // (the tag percent-escaped, then ".airspaces") and "file_description"
    // ("12 airspaces", "1 airspace").
    Ref<NSArray> availableVirtualFiles();
    // User airspace files cannot be downloaded: nil.
    Ref<NSData> virtualItemForID(const NSString* fileID) const;
    // Saves the data as "import.aspc" in the temporary folder and imports it
    // under the file name without its extension: a name ending with "air" as
    // TNP, with "txt" as OpenAir (case counts). On success the map refreshes
    // its zones; on failure `resultLog` says why (a parse error names its
    // line) and nothing of the file is in the database.
    [[nodiscard]] bool importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog);
    // Deletes every zone of the file's tag; the map refreshes its zones.
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID);

private:
    // The database wrappers to search, in order, with their source numbers.
    std::vector<std::pair<int, Ref<SQLWrapperObjC>>> dataSources();

    const Ref<NSUserDefaults> defaults_;
    Ref<SQLWrapperObjC> builtIn_;
    const UserDatabaseProvider userDatabase_;
    // Guards the lists, the filter values and the imports.
    mutable std::recursive_mutex zonesLock_;
    Ref<NSMutableArray> cachedZones_;
    Ref<NSMutableArray> filteredZones_;
    uint32_t fileredMask_ = 0;
    int filteredAltitude_ = 0;
    int autoAltitude_ = 0;
};
