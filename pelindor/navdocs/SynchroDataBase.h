// SynchroDataBase, the synchronisation-state database ".Strell.db" that every
// synchronised folder holds: the folder's own snapshot (its current listing)
// and, per peer, the shared snapshot both sides agreed on at the end of their
// last synchronisation. Folder listings of the desktop synchronisation report
// its identity as "sync_uuid" of each sub-folder (register
// `databaseUuidAtPath` with DistantDirectoryContentTransaction::
// setFolderIdentifierReader).
//
// Only a missing or empty file is given the creation script. A file of
// another version, or one that is no such database, is left untouched and
// the database is unusable: recording and comparing fail, so that folder's
// synchronisation fails instead of losing every snapshot.
//
// Each database is used by one thread at a time; it takes no lock.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pelindor/navdocs/SyncFileVersion.h"
#include "qlx/core/BaseObject.h"

class BaseString;
class SQLWrapper;

class SynchroDataBase : public BaseObject {
public:
    static constexpr const char* kDatabaseName = ".Strell.db";
    static constexpr double kVersion = 0.27;
    static constexpr double kVersionTolerance = 0.005;

    // One path of the three listings, in path order.
    struct ComparisonRow {
        std::string path;
        int32_t status = 0;
        SyncFileVersion local;
        SyncFileVersion remote;
    };
    using Comparison = std::vector<ComparisonRow>;
    struct Split {
        std::vector<std::string> send;
        std::vector<std::string> receive;
        std::vector<std::string> deleteLocally;
        std::vector<std::string> deleteRemotely;
        int64_t bytesToSend = 0;
        int64_t bytesToReceive = 0;
    };

    // Opens (read-write, created when missing) "%S%P" of the folder and the
    // name (null: ".Strell.db") and checks its version.
    SynchroDataBase(BaseString* folder, BaseString* name);
    ~SynchroDataBase() override;
    const char* className() const override;

    // The file opened and of this version (a new or empty file was created).
    bool isUsable() const { return usable_; }
    BaseString* databasePath() const { return path_; }
    BaseString* folder() const { return folder_; }
    // Files counted by the running or last walk.
    int32_t fileCount() const { return fileCount_.load(); }

    // The local copy of the peer's database file and the two relative paths
    // ("" in every use).
    void setPeer(BaseString* peerDatabase, BaseString* localRelativePath, BaseString* peerRelativePath);
    // Replaces the own snapshot by the folder's current listing, in one
    // transaction; false (nothing changed) on failure.
    [[nodiscard]] bool recordLocalSnapshot(BaseString* relativePath);
    // The comparison rows against the peer; nothing when no comparison is
    // possible (unusable database, peer missing or of another version, no
    // own snapshot on either side, or both with the same identity).
    std::optional<Comparison> compareListings();
    static Split splitComparison(const Comparison& rows);
    // Writes the agreed listing into both databases; false (both rolled
    // back) on failure.
    [[nodiscard]] bool recordSharedSnapshot(const Comparison& rows);

    // The "dbuuid" of the database in the folder (or of the database file
    // itself), read through a read-only connection; a pool-owned text, or
    // null when there is no such regular file or it cannot be read. Keeps no
    // state: any thread may call it.
    static BaseString* databaseUuidAtPath(BaseString* path);

private:
    struct Listing {
        std::vector<std::pair<std::string, SyncFileVersion>> entries;
    };
    // A regular file the walk found, and what the snapshot learns of it.
    struct FoundFile {
        std::string fullPath;
        struct stat status {};
        std::string relativePath;
        int64_t fileId = -1;  // its version's row, once known
        std::string md5;      // empty when it could not be read
    };
    bool open();
    bool walk(const std::string& folder, std::vector<FoundFile>& found);
    bool addFiles(std::vector<FoundFile>& found, int64_t syncId);
    static void digestFiles(const std::vector<FoundFile*>& files);
    static bool readGeneral(SQLWrapper* database, double& version, std::string& identity);
    static bool deleteSnapshots(SQLWrapper* database, const std::string& identity);
    static int64_t insertSnapshot(SQLWrapper* database, const std::string& identity, BaseString* relativePath);
    static std::optional<int64_t> latestSnapshot(SQLWrapper* database, const std::string& identity,
                                                 BaseString* relativePath);
    static bool readListing(SQLWrapper* database, std::optional<int64_t> syncId, Listing& listing);
    static bool linkVersion(SQLWrapper* database, int64_t syncId, const std::string& path,
                            const SyncFileVersion& version);

    BaseString* folder_;
    BaseString* name_;
    BaseString* path_;
    SQLWrapper* database_;
    bool usable_ = false;
    std::atomic<int32_t> fileCount_ {0};
    BaseString* peerDatabase_ = nullptr;
    BaseString* localRelativePath_;
    BaseString* peerRelativePath_;
};
