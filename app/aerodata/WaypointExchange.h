// WaypointExchange: the user's rows of the waypoint databases as files of
// the transfer page. Each tag of each of the three tables is one file
// ("<tag>.waypoints", "<tag>.runways", "<tag>.airports_frequencies", the tag
// percent-escaped) of tab-separated text; uploads are tab-separated tables,
// GPX waypoint files or a whole backup of the user database
// ("UserWaypointsbackup.<anything>").
//
// An uploaded table's rows take the file's base name, percent escapes
// resolved, as their tag, for the three tables alike, so an exported file
// comes back under the tag it left with. A table goes in on a connection of
// its own in one transaction, so readers never see half a file. A backup is
// restored only when it is a waypoint database. Whatever thread an import
// arrives on, the map hears of it on the main thread.
#pragma once

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class CustomWaypointsController;
class WaypointDatabases;

class WaypointExchange : public NSObject {
public:
    static constexpr char kBackupBaseName[] = "UserWaypointsbackup";

    // Over the databases (borrowed), saving GPX points through the store.
    WaypointExchange(WaypointDatabases* databases, Ref<CustomWaypointsController> store);

    // {"file_name", "file_id", "file_description"} per tag and table: the
    // waypoint files, then the runway files, then the frequency files.
    Ref<NSArray> availableVirtualFiles();
    // The tab-separated text of the file; nil for an id of no known table.
    Ref<NSData> virtualItemForID(const NSString* fileID);
    // Imports by the file name (see above). `resultLog` (may be null) gets
    // the message of a failure and of a restored backup.
    [[nodiscard]] bool importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog);
    // Deletes the rows of the file's tag from its table.
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID);

private:
    bool importBackup(const NSData* item, Ref<NSString>* resultLog);
    bool importTable(const NSData* item, const std::string& tag, Ref<NSString>* resultLog);
    bool importGPX(const NSData* item, Ref<NSString>* resultLog);
    // The cache and the point lookup forget; the map looks again, on the main thread.
    void userDataDidChange();

    WaypointDatabases* databases_;
    Ref<CustomWaypointsController> store_;
};
