#include "pelindor/navdocs/SynchroDataBase.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <thread>

#include "pelindor/navdocs/SyncDecision.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr int32_t kReadOnly = 0x1;
constexpr int32_t kReadWrite = 0x2;
constexpr int32_t kReadWriteCreate = 0x6;

constexpr const char* kCreationScript =
    "BEGIN;\nCREATE TABLE general (version REAL, dbuuid TEXT);\nCREATE TABLE files (fileid INTEGER PRIMARY KEY, "
    "filepath TEXT, md5 TEXT,\n  modifdate INTEGER, size INTEGER);\nCREATE TABLE synchro (syncid INTEGER PRIMARY KEY "
    "AUTOINCREMENT, date INTEGER,\n  dbuuid TEXT, relpath TEXT);\nCREATE TABLE filelist (syncid INTEGER, fileid "
    "INTEGER);\nCREATE UNIQUE INDEX files_path_sizes ON files(filepath, modifdate, size);\nCREATE INDEX files_md5 ON "
    "files(md5);\nCREATE INDEX fl_syncid ON filelist(syncid);\nINSERT INTO general VALUES(?,hex(randomblob(16)));"
    "\nCOMMIT;\n";

BaseNumber* number(int64_t value)
{
    return new (0) BaseNumber(static_cast<long long>(value));
}

BaseArray* parameters(std::initializer_list<BaseObject*> values)
{
    auto* array = new (0) BaseArray();
    for (BaseObject* value : values)
        array->addObject(value);
    return array;
}

std::string field(const BaseDictionary* row, const char* key)
{
    BaseString* value = row ? row->stringForCStringKey(key, nullptr) : nullptr;
    return value ? std::string(value->view()) : std::string();
}

// The first row of one bound statement, or null.
BaseDictionary* firstRow(SQLWrapper* database, const char* sql, const BaseArray* values)
{
    auto* rows = new (0) BaseArray();
    if (!database->execBound(sql, values, rows))
        return nullptr;
    return dynamic_cast<BaseDictionary*>(rows->firstObject());
}

bool isEmptyOrMissing(const BaseString* path)
{
    struct stat status {};
    return ::stat(path->cString(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0);
}

// Whole seconds since 1970.
int64_t nowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The action a row's status asks for.
SyncDecision::Action actionOf(const SynchroDataBase::ComparisonRow& row)
{
    return SyncDecision::actionOfStatus(row.status);
}

}  // namespace

SynchroDataBase::SynchroDataBase(BaseString* folder, BaseString* name)
    : folder_(folder ? folder->copy(0) : new BaseString("")),
      name_(name ? name->copy(0) : new BaseString(kDatabaseName)),
      path_(retain(BaseString::stringWithFormat("%S%P", folder_, name_))),
      database_(nullptr),
      localRelativePath_(new BaseString("")),
      peerRelativePath_(new BaseString(""))
{
    usable_ = open();
}

SynchroDataBase::~SynchroDataBase()
{
    release(database_);
    release(peerDatabase_);
    release(localRelativePath_);
    release(peerRelativePath_);
    release(path_);
    release(name_);
    release(folder_);
}

const char* SynchroDataBase::className() const
{
    return "SynchroDataBase";
}

bool SynchroDataBase::open()
{
    BaseAutoreleasePool pool;
    // Only a file that holds nothing may be given the tables; anything else
    // is somebody's data.
    const bool fresh = isEmptyOrMissing(path_);
    database_ = new SQLWrapper(path_, kReadWriteCreate | SQLWrapper::kOpenAtConstruction | SQLWrapper::kStatementCache,
                               nullptr);
    if (!database_->open())
        return false;
    if (fresh) {
        const SQLTypedArgument version = SQLTypedArgument::real(kVersion);
        if (!database_->query(kCreationScript, "F", &version, 1))
            return false;
    }
    double found = 0;
    std::string identity;
    return readGeneral(database_, found, identity) && std::fabs(found - kVersion) <= kVersionTolerance;
}

bool SynchroDataBase::readGeneral(SQLWrapper* database, double& version, std::string& identity)
{
    BaseDictionary* row = firstRow(database, "SELECT version, dbuuid FROM general", nullptr);
    if (!row)
        return false;
    BaseString* versionText = row->stringForCStringKey("version", nullptr);
    if (!versionText)
        return false;
    version = std::strtod(versionText->cString(), nullptr);
    identity = field(row, "dbuuid");
    return !identity.empty();
}

void SynchroDataBase::setPeer(BaseString* peerDatabase, BaseString* localRelativePath, BaseString* peerRelativePath)
{
    setRetained(peerDatabase_, peerDatabase);
    setRetained(localRelativePath_, localRelativePath ? localRelativePath : BaseString::stringWithCString(""));
    setRetained(peerRelativePath_, peerRelativePath ? peerRelativePath : BaseString::stringWithCString(""));
}

// ---- the own snapshot ----------------------------------------------------------------

bool SynchroDataBase::deleteSnapshots(SQLWrapper* database, const std::string& identity)
{
    BaseAutoreleasePool pool;
    return database->execBound("DELETE FROM synchro WHERE dbuuid=?", parameters({baseString(identity)}), nullptr) &&
           database->execBound("DELETE FROM filelist WHERE syncid NOT IN (SELECT syncid FROM synchro)", nullptr,
                               nullptr);
}

int64_t SynchroDataBase::insertSnapshot(SQLWrapper* database, const std::string& identity, BaseString* relativePath)
{
    BaseAutoreleasePool pool;
    if (!database->execBound("INSERT INTO synchro(date, dbuuid, relpath) VALUES(?,?,?)",
                             parameters({number(nowSeconds()), baseString(identity), relativePath}), nullptr))
        return -1;
    return database->lastInsertRowId();
}

bool SynchroDataBase::recordLocalSnapshot(BaseString* relativePath)
{
    BaseAutoreleasePool pool;
    if (!usable_)
        return false;
    fileCount_.store(0);
    BaseString* relative = relativePath ? relativePath : BaseString::stringWithCString("");
    double version = 0;
    std::string identity;
    if (!database_->exec("BEGIN", nullptr))
        return false;
    int64_t syncId = -1;
    bool recorded = readGeneral(database_, version, identity) && deleteSnapshots(database_, identity) &&
                    (syncId = insertSnapshot(database_, identity, relative)) >= 0;
    std::vector<FoundFile> found;
    recorded = recorded &&
               walk(std::string(BaseString::stringWithFormat("%S%P", folder_, relative)->view()), found) &&
               addFiles(found, syncId);
    recorded = database_->exec(recorded ? "COMMIT" : "ROLLBACK", nullptr) && recorded;
    database_->clearStatementCache();
    return recorded;
}

bool SynchroDataBase::walk(const std::string& folder, std::vector<FoundFile>& found)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string journal = std::string(name_->view()) + "-journal";
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || name == name_->view() || name == journal)
            continue;
        // Links are not followed: a link never takes the walk outside the folder.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if (fs::is_directory(status)) {
            if (!walk(it->path().string(), found))
                return false;
        } else if (fs::is_regular_file(status)) {
            fileCount_.fetch_add(1);
            FoundFile file;
            file.fullPath = it->path().string();
            if (::stat(file.fullPath.c_str(), &file.status) == 0)
                found.push_back(std::move(file));
        }
    }
    return !error;
}

void SynchroDataBase::digestFiles(const std::vector<FoundFile*>& files)
{
    std::atomic<size_t> next {0};
    auto digestRemaining = [&] {
        for (size_t index; (index = next.fetch_add(1)) < files.size();) {
            BaseAutoreleasePool pool;
            BaseFile* file = BaseFile::openFile(baseString(files[index]->fullPath), BaseFileModeExisting);
            BaseString* md5 = file ? BaseFileDigest::md5OfFile(file) : nullptr;
            if (md5)
                files[index]->md5 = md5->view();
        }
    };
    // Reading and digesting new versions is most of a snapshot's time, and
    // the files are independent: they are digested on several threads.
    const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> helpers;
    for (size_t count = std::min(cores, files.size()); count > 1; --count)
        helpers.emplace_back(digestRemaining);
    digestRemaining();
    for (std::thread& helper : helpers)
        helper.join();
}

bool SynchroDataBase::addFiles(std::vector<FoundFile>& found, int64_t syncId)
{
    BaseAutoreleasePool pool;
    std::vector<FoundFile*> newVersions;
    for (FoundFile& file : found) {
        BaseAutoreleasePool row;
        file.relativePath = file.fullPath.substr(folder_->length() + 1);
        BaseDictionary* existing =
            firstRow(database_, "SELECT fileid FROM files WHERE filepath=? AND modifdate=? AND size=?;",
                     parameters({baseString(file.relativePath), number(file.status.st_mtime), number(file.status.st_size)}));
        if (existing)
            file.fileId = std::strtoll(field(existing, "fileid").c_str(), nullptr, 10);
        else
            newVersions.push_back(&file);
    }
    digestFiles(newVersions);
    for (FoundFile& file : found) {
        BaseAutoreleasePool row;
        if (file.fileId < 0) {
            if (file.md5.empty())
                continue;  // unreadable files stay out of the snapshot
            if (!database_->execBound("INSERT INTO files(filepath, modifdate, size, md5) VALUES(?,?,?,?);",
                                      parameters({baseString(file.relativePath), number(file.status.st_mtime),
                                                  number(file.status.st_size), baseString(file.md5)}),
                                      nullptr))
                return false;
            file.fileId = database_->lastInsertRowId();
        }
        if (!database_->execBound("INSERT INTO filelist VALUES(?,?)",
                                  parameters({number(syncId), number(file.fileId)}), nullptr))
            return false;
    }
    return true;
}

// ---- comparison ----------------------------------------------------------------------

std::optional<int64_t> SynchroDataBase::latestSnapshot(SQLWrapper* database, const std::string& identity,
                                                       BaseString* relativePath)
{
    BaseAutoreleasePool pool;
    BaseDictionary* row =
        firstRow(database, "SELECT syncid FROM synchro WHERE dbuuid=? AND relpath=? ORDER BY syncid DESC LIMIT 1",
                 parameters({baseString(identity), relativePath}));
    if (!row)
        return std::nullopt;
    return std::strtoll(field(row, "syncid").c_str(), nullptr, 10);
}

bool SynchroDataBase::readListing(SQLWrapper* database, std::optional<int64_t> syncId, Listing& listing)
{
    BaseAutoreleasePool pool;
    listing.entries.clear();
    if (!syncId)
        return true;
    auto* rows = new (0) BaseArray();
    if (!database->execBound("SELECT filepath,md5,modifdate,size FROM files NATURAL INNER JOIN filelist WHERE "
                             "syncid=? ORDER BY filepath",
                             parameters({number(*syncId)}), rows))
        return false;
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        SyncFileVersion version {true, field(row, "md5"), std::strtoll(field(row, "modifdate").c_str(), nullptr, 10),
                                 std::strtoll(field(row, "size").c_str(), nullptr, 10)};
        listing.entries.emplace_back(field(row, "filepath"), version);
    }
    return true;
}

std::optional<SynchroDataBase::Comparison> SynchroDataBase::compareListings()
{
    BaseAutoreleasePool pool;
    if (!usable_ || !peerDatabase_)
        return std::nullopt;
    auto* peer = new (0) SQLWrapper(peerDatabase_, kReadOnly | SQLWrapper::kOpenAtConstruction, nullptr);
    double localVersion = 0, peerVersion = 0;
    std::string localId, peerId;
    if (!readGeneral(database_, localVersion, localId) || !readGeneral(peer, peerVersion, peerId) ||
        std::fabs(peerVersion - kVersion) > kVersionTolerance || localId == peerId)
        return std::nullopt;
    const std::optional<int64_t> remoteSnapshot = latestSnapshot(peer, peerId, peerRelativePath_);
    const std::optional<int64_t> localSnapshot = latestSnapshot(database_, localId, localRelativePath_);
    if (!remoteSnapshot || !localSnapshot)
        return std::nullopt;
    Listing shared, local, remote;
    if (!readListing(database_, latestSnapshot(database_, peerId, peerRelativePath_), shared) ||
        !readListing(database_, localSnapshot, local) || !readListing(peer, remoteSnapshot, remote))
        return std::nullopt;

    // SQLite's ORDER BY of texts is byte order, as this merge is.
    Comparison rows;
    size_t s = 0, l = 0, r = 0;
    const auto pathAt = [](const Listing& listing, size_t index) -> const std::string* {
        return index < listing.entries.size() ? &listing.entries[index].first : nullptr;
    };
    const auto take = [](const Listing& listing, size_t& index, const std::string& path) {
        if (index < listing.entries.size() && listing.entries[index].first == path)
            return listing.entries[index++].second;
        return SyncFileVersion {};
    };
    for (;;) {
        const std::string* smallest = nullptr;
        for (const std::string* candidate : {pathAt(shared, s), pathAt(local, l), pathAt(remote, r)}) {
            if (candidate && (!smallest || *candidate < *smallest))
                smallest = candidate;
        }
        if (!smallest)
            break;
        const std::string path = *smallest;
        const SyncFileVersion sharedVersion = take(shared, s, path);
        ComparisonRow row;
        row.path = path;
        row.local = take(local, l, path);
        row.remote = take(remote, r, path);
        row.status = SyncDecision::status(sharedVersion, row.local, row.remote);
        rows.push_back(std::move(row));
    }
    return rows;
}

SynchroDataBase::Split SynchroDataBase::splitComparison(const Comparison& rows)
{
    Split split;
    for (const ComparisonRow& row : rows) {
        switch (actionOf(row)) {
        case SyncDecision::send:
            split.send.push_back(row.path);
            split.bytesToSend += row.local.size;
            break;
        case SyncDecision::receive:
            split.receive.push_back(row.path);
            split.bytesToReceive += row.remote.size;
            break;
        case SyncDecision::deleteLocally:
            split.deleteLocally.push_back(row.path);
            break;
        case SyncDecision::deleteRemotely:
            split.deleteRemotely.push_back(row.path);
            break;
        case SyncDecision::none:
            break;
        }
    }
    return split;
}

// ---- the shared snapshot -------------------------------------------------------------

bool SynchroDataBase::linkVersion(SQLWrapper* database, int64_t syncId, const std::string& path,
                                  const SyncFileVersion& version)
{
    if (!version.present)
        return true;
    BaseAutoreleasePool pool;
    BaseDictionary* existing =
        firstRow(database, "SELECT fileid FROM files WHERE filepath=? AND modifdate=? AND size=?;",
                 parameters({baseString(path), number(version.modificationDate), number(version.size)}));
    int64_t fileId;
    if (existing) {
        fileId = std::strtoll(field(existing, "fileid").c_str(), nullptr, 10);
    } else {
        if (!database->execBound("INSERT INTO files (filepath,md5,modifdate,size) VALUES(?,?,?,?)",
                                 parameters({baseString(path), baseString(version.md5), number(version.modificationDate),
                                             number(version.size)}),
                                 nullptr))
            return false;
        fileId = database->lastInsertRowId();
    }
    return database->execBound("INSERT INTO filelist VALUES (?,?)", parameters({number(syncId), number(fileId)}),
                               nullptr);
}

bool SynchroDataBase::recordSharedSnapshot(const Comparison& rows)
{
    BaseAutoreleasePool pool;
    if (!usable_ || !peerDatabase_)
        return false;
    auto* peer = new (0) SQLWrapper(peerDatabase_, kReadWrite | SQLWrapper::kOpenAtConstruction, nullptr);
    double version = 0;
    std::string localId, peerId;
    const bool localBegun = database_->exec("BEGIN", nullptr);
    const bool peerBegun = peer->exec("BEGIN", nullptr);
    int64_t localSnapshot = -1, peerSnapshot = -1;
    bool recorded = localBegun && peerBegun && readGeneral(database_, version, localId) &&
                    readGeneral(peer, version, peerId) && deleteSnapshots(database_, peerId) &&
                    deleteSnapshots(peer, localId) &&
                    (localSnapshot = insertSnapshot(database_, peerId, peerRelativePath_)) >= 0 &&
                    (peerSnapshot = insertSnapshot(peer, localId, localRelativePath_)) >= 0;
    for (size_t i = 0; recorded && i < rows.size(); ++i) {
        const ComparisonRow& row = rows[i];
        const SyncDecision::Action action = actionOf(row);
        const SyncFileVersion none;
        const SyncFileVersion& localSide = action == SyncDecision::receive         ? row.remote
                                           : action == SyncDecision::deleteLocally ? none
                                                                                   : row.local;
        const SyncFileVersion& peerSide = action == SyncDecision::deleteRemotely ? none
                                          : action == SyncDecision::send         ? row.local
                                                                                 : row.remote;
        recorded = linkVersion(database_, localSnapshot, row.path, localSide) &&
                   linkVersion(peer, peerSnapshot, row.path, peerSide);
    }
    const char* end = recorded ? "COMMIT" : "ROLLBACK";
    const bool localEnded = !localBegun || database_->exec(end, nullptr);
    const bool peerEnded = !peerBegun || peer->exec(end, nullptr);
    database_->clearStatementCache();
    return recorded && localEnded && peerEnded;
}

// ---- identity look-up ----------------------------------------------------------------

BaseString* SynchroDataBase::databaseUuidAtPath(BaseString* path)
{
    if (!path)
        return nullptr;
    auto* entry = new (0) BaseFile(path, BaseFileModeAny);
    if (entry->isDirectory())
        entry = new (0) BaseFile(BaseString::stringWithFormat("%S%P", path, BaseString::stringWithCString(kDatabaseName)),
                                 BaseFileModeAny);
    if (!entry->isRegularFile())
        return nullptr;
    auto* database = new (0) SQLWrapper(entry->path(), kReadOnly | SQLWrapper::kOpenAtConstruction, nullptr);
    BaseArray* rows = nullptr;
    if (!database->exec("SELECT dbuuid FROM general", &rows))
        return nullptr;
    auto* row = dynamic_cast<BaseDictionary*>(BaseArray::firstObject(rows));
    BaseString* identifier = row ? row->stringForCStringKey("dbuuid", nullptr) : nullptr;
    // The rows go with the connection.
    return identifier ? BaseString::stringWithString(identifier) : nullptr;
}
