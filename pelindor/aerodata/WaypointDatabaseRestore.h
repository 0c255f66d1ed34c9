// WaypointDatabaseRestore: puts a backup of the user waypoint database back
// in place. The backup must open, pass SQLite's integrity check and hold the
// waypoint tables; it is then copied page by page with SQLite's backup API
// into the user database (whose connections the caller has closed), so a
// failure midway leaves the user database as it was. User airspaces are kept
// apart: the restored file keeps the "zones" rows the user database has now,
// not those of the backup.
#pragma once

#include <string>

class WaypointDatabaseRestore {
public:
    // An empty text on success, else why the restore was refused or failed.
    static std::string restore(const std::string& backupPath, const std::string& userDatabasePath);
    // Whether the file is a waypoint database (opened read-only).
    static bool isWaypointDatabaseFile(const std::string& path);
};
