// SynchroDataBase, the synchronisation-state database ".Strell.db" that every
// synchronised folder holds. So far only the look-up of a database's
// identity, which folder listings of the desktop synchronisation report as
// "sync_uuid" of each sub-folder (register it with
// DistantDirectoryContentTransaction::setFolderIdentifierReader).
#pragma once

class BaseString;

class SynchroDataBase {
public:
    static constexpr const char* kDatabaseName = ".Strell.db";

    // The "dbuuid" of the "general" table of the database in the folder (or
    // of the database file itself), read through a read-only connection; a
    // pool-owned text, or null when there is no such regular file or it
    // cannot be read.
    static BaseString* databaseUuidAtPath(BaseString* path);
};
