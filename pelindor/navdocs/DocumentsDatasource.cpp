#include "pelindor/navdocs/DocumentsDatasource.h"

#include <filesystem>
#include <string>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/files/BaseFile.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/operation/BaseOperationQueue.h"
#include "qlx/sql/SQLLikePattern.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr uint32_t kIndexQueueLimit = 150;
constexpr uint32_t kSearchQueueLimit = 5;
constexpr const char* kDatabaseVersion = "1";

const char* const kCreationScript =
    "BEGIN TRANSACTION;"
    "CREATE TABLE IF NOT EXISTS sections (id INTEGER PRIMARY KEY, name TEXT UNIQUE, index_key TEXT);"
    "CREATE TABLE IF NOT EXISTS containers (id INTEGER PRIMARY KEY, key TEXT UNIQUE, name TEXT UNIQUE, "
    "sortname TEXT, details TEXT, section TEXT);"
    "CREATE TABLE IF NOT EXISTS files (id INTEGER PRIMARY KEY, name TEXT, path TEXT, container TEXT);"
    "CREATE TABLE IF NOT EXISTS metadata (id INTEGER PRIMARY KEY, key TEXT, value TEXT);"
    "CREATE INDEX IF NOT EXISTS sections_index ON sections (name ASC);"
    "CREATE INDEX IF NOT EXISTS section_index_key ON sections (index_key ASC);"
    "CREATE INDEX IF NOT EXISTS containers_key_index ON containers (key ASC);"
    "CREATE INDEX IF NOT EXISTS containers_name_index ON containers (name ASC);"
    "CREATE INDEX IF NOT EXISTS containers_section_index ON containers (section ASC);"
    "CREATE INDEX IF NOT EXISTS files_name_index ON files (name ASC);"
    "CREATE INDEX IF NOT EXISTS files_container_index ON files (container ASC);"
    "INSERT OR REPLACE INTO metadata (key,value) VALUES ('database_version','1');"
    "COMMIT;";

BaseString* column(BaseObject* row, const char* key)
{
    auto* dictionary = dynamic_cast<BaseDictionary*>(row);
    return dictionary ? dictionary->stringForCStringKey(key, nullptr) : nullptr;
}

// The folder with a "/" after it, so that a LIKE prefix never reaches a
// sibling whose name merely begins the same ("LFPG" and "LFPG#2").
std::string folderPrefix(const BaseString* folder)
{
    std::string prefix(folder->view());
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    return prefix;
}

bool isFolder(const BaseString* path)
{
    std::error_code error;
    return path && std::filesystem::is_directory(std::string(path->view()), error);
}

}  // namespace

DocumentsDatasource::DocumentsDatasource(BaseString* databasePath)
    : path_(retain(databasePath)), indexQueue_(new BaseOperationQueue(kIndexQueueLimit)),
      searchQueue_(new BaseOperationQueue(kSearchQueueLimit))
{
    BaseAutoreleasePool pool;
    if (!openDatabase() || !isDatabaseVersionCurrent())
        (void)reset();
}

DocumentsDatasource::~DocumentsDatasource()
{
    indexQueue_->cancelAllOperations();
    searchQueue_->cancelAllOperations();
    indexQueue_->waitUntilEmpty();
    searchQueue_->waitUntilEmpty();
    release(indexQueue_);
    release(searchQueue_);
    release(database_);
    release(path_);
    release(sectionKeys_);
    release(sectionNames_);
    release(cachedContainers_);
    release(searchResults_);
}

const char* DocumentsDatasource::className() const { return "DocumentsDatasource"; }

bool DocumentsDatasource::openDatabase()
{
    database_ = new SQLWrapper(path_, 0x2 | 0x4 | SQLWrapper::kOpenAtConstruction | SQLWrapper::kLockable,
                               kCreationScript);
    return database_->handle() != nullptr;
}

bool DocumentsDatasource::isDatabaseVersionCurrent()
{
    BaseString* version = metadataValue(baseString("database_version"));
    return version && version->view() == kDatabaseVersion;
}

bool DocumentsDatasource::reset()
{
    indexQueue_->cancelAllOperations();
    searchQueue_->cancelAllOperations();
    indexQueue_->waitUntilEmpty();
    searchQueue_->waitUntilEmpty();
    // A running operation sees the flag at its next folder and ends; the
    // database is replaced only once none runs.
    resetting_ = true;
    std::lock_guard<std::mutex> work(workLock_);
    resetting_ = false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (database_)
        database_->close();
    setRetained(database_, static_cast<SQLWrapper*>(nullptr));
    std::error_code error;
    std::filesystem::remove(std::string(path_->view()), error);
    setRetained(sectionKeys_, static_cast<BaseArray*>(nullptr));
    setRetained(sectionNames_, static_cast<BaseArray*>(nullptr));
    setRetained(cachedContainers_, static_cast<BaseArray*>(nullptr));
    setRetained(searchResults_, static_cast<BaseArray*>(nullptr));
    cachedSection_ = -1;
    changed_ = true;
    return openDatabase();
}

bool DocumentsDatasource::run(const char* sql, std::initializer_list<BaseString*> values, BaseArray* rows)
{
    if (!database_)
        return false;
    auto* parameters = new (0) BaseArray();
    for (BaseString* value : values)
        parameters->addObject(value);
    return database_->execBound(sql, parameters, rows);
}

bool DocumentsDatasource::isIndexing() const { return !indexQueue_->isIdle(); }

bool DocumentsDatasource::isSearching()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return searchResults_ != nullptr;
}

int DocumentsDatasource::numberOfSections()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (searchResults_)
        return 1;
    return database_ ? static_cast<int>(database_->countRows(baseString("sections"), nullptr)) : 0;
}

BaseArray* DocumentsDatasource::sectionsKeys()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (searchResults_)
        return new (0) BaseArray();
    if (!sectionKeys_) {
        auto* rows = new (0) BaseArray();
        (void)run("SELECT name,index_key FROM sections ORDER BY index_key;", {}, rows);
        sectionKeys_ = new BaseArray();
        sectionNames_ = new BaseArray();
        for (BaseArray::ConstIterator it(rows); it; it.next()) {
            BaseString* key = column(it.object(), "index_key");
            BaseString* name = column(it.object(), "name");
            sectionKeys_->addObject(key ? key->stringByRemovingDiacritics() : baseString(""));
            sectionNames_->addObject(name ? name : baseString(""));
        }
    }
    return sectionKeys_;
}

BaseArray* DocumentsDatasource::sectionsNames()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (searchResults_) {
        auto* names = new (0) BaseArray();
        names->addObject(baseString(kSearchResultsSection));
        return names;
    }
    sectionsKeys();
    return sectionNames_;
}

BaseString* DocumentsDatasource::sectionName(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BaseArray* names = sectionsNames();
    return index < 0 ? nullptr : static_cast<BaseString*>(names->objectAtIndex(static_cast<uint32_t>(index)));
}

int DocumentsDatasource::numberOfRowsInSection(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (searchResults_)
        return static_cast<int>(searchResults_->count());
    BaseString* name = sectionName(index);
    if (!name)
        return 0;
    auto* rows = new (0) BaseArray();
    if (!run("SELECT count(*) AS n FROM containers WHERE section=?;", {name}, rows))
        return 0;
    BaseString* count = column(rows->firstObject(), "n");
    return count ? count->intValue() : 0;
}

BaseArray* DocumentsDatasource::containersInSection(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (searchResults_)
        return searchResults_;
    if (cachedContainers_ && cachedSection_ == index)
        return cachedContainers_;
    BaseString* name = sectionName(index);
    if (!name)
        return nullptr;
    auto* rows = new BaseArray();
    (void)run("SELECT * FROM containers WHERE section=? ORDER BY sortname,name;", {name}, rows);
    setRetained(cachedContainers_, rows);
    release(rows);
    cachedSection_ = index;
    return cachedContainers_;
}

BaseDictionary* DocumentsDatasource::containerAtIndex(int section, int row)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BaseArray* rows = containersInSection(section);
    if (!rows || row < 0)
        return nullptr;
    auto* found = static_cast<BaseDictionary*>(rows->objectAtIndex(static_cast<uint32_t>(row)));
    return found ? autorelease(retain(found)) : nullptr;
}

void DocumentsDatasource::queue(BaseOperationQueue* queue, const char* key, BaseString* value)
{
    auto* message = new (0) BaseDictionary();
    message->setObjectForCStringKey(value, key);
    auto* operation = new BaseOperation();
    operation->setTarget(this, message);
    queue->addOperation(operation, 0);
    release(operation);
}

void DocumentsDatasource::startSearch(BaseString* text)
{
    if (!text)
        return;
    searchQueue_->cancelAllOperations();
    queue(searchQueue_, "search", text);
}

void DocumentsDatasource::cancelSearch()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setRetained(searchResults_, static_cast<BaseArray*>(nullptr));
    searchQueue_->cancelAllOperations();
    changed_ = true;
}

void DocumentsDatasource::invalidateCaches()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setRetained(sectionKeys_, static_cast<BaseArray*>(nullptr));
    setRetained(sectionNames_, static_cast<BaseArray*>(nullptr));
    setRetained(cachedContainers_, static_cast<BaseArray*>(nullptr));
    cachedSection_ = -1;
    changed_ = true;
}

BaseString* DocumentsDatasource::metadataValue(BaseString* key)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto* rows = new (0) BaseArray();
    if (!run("SELECT value FROM metadata WHERE key=? ORDER BY id;", {key}, rows))
        return nullptr;
    BaseString* value = column(rows->lastObject(), "value");
    return value ? value : (rows->count() > 0 ? baseString("") : nullptr);
}

void DocumentsDatasource::setMetadataValue(BaseString* key, BaseString* value)
{
    (void)run("INSERT OR REPLACE INTO metadata (key,value) VALUES (?,?);", {key, value});
}

void DocumentsDatasource::addSection(BaseString* name, BaseString* key)
{
    (void)run("INSERT OR REPLACE INTO sections (name,index_key) VALUES (?,?);",
              {name, key->stringByRemovingDiacritics()});
}

void DocumentsDatasource::registerContainer(BaseString* folder, BaseString* name, BaseString* details,
                                            BaseString* section)
{
    BaseString* key = folder->lastPathComponent(1);
    if (key->hasPrefix("."))
        return;
    BaseString* title = key;
    if (!name)
        name = key;
    else if (!name->isEqual(key))
        title = BaseString::stringWithFormat("%S, %S", key, name);
    BaseString* sortname = name->uppercaseString();
    (void)run("INSERT OR REPLACE INTO containers (key,name,sortname,details,section) VALUES (?,?,?,?,?);",
              {key, title, sortname, details ? details : baseString(""), section});

    BaseArray* names = StoragePaths::filesAtPath(folder, "pdf", 0, 0);
    BaseCollectionLocker locked(database_);
    if (!run("BEGIN;", {}))
        return;
    bool stored = true;
    for (BaseArray::ConstIterator it(names); it; it.next()) {
        auto* file = static_cast<BaseString*>(it.object());
        if (file->hasPrefix("."))
            continue;
        BaseString* path = folder->stringByAppendingPathComponent(file);
        // The table has no unique column: a path keeps one row by replacing it.
        stored = run("DELETE FROM files WHERE path=?;", {path}) &&
                 run("INSERT INTO files (name,path,container) VALUES (?,?,?);", {file, path, key});
        if (!stored)
            break;
    }
    (void)run(stored ? "COMMIT;" : "ROLLBACK;", {});
}

void DocumentsDatasource::registerFolder(BaseString* folder)
{
    BaseString* name = nullptr;
    BaseString* details = nullptr;
    BaseString* section = nullptr;
    containerInfoForPath(folder, &name, &details, &section);
    if (!name || name->length() == 0 || !section)
        return;
    registerContainer(folder, name, details, section);
    addSection(section, section);
}

void DocumentsDatasource::removeFilesUnderPath(BaseString* folder)
{
    (void)run("DELETE FROM files WHERE path LIKE ? ESCAPE '\\';",
              {baseString(SQLLikePattern::prefix(folderPrefix(folder)))});
}

void DocumentsDatasource::removeEmptyContainers()
{
    BaseString* user = baseString(kUserDocumentsSection);
    (void)run("DELETE FROM containers WHERE key NOT IN (SELECT container FROM files WHERE container IS NOT NULL) "
              "AND section!=?;",
              {user});
    (void)run("DELETE FROM sections WHERE name NOT IN (SELECT section FROM containers WHERE section IS NOT NULL) "
              "AND name!=?;",
              {user});
}

bool DocumentsDatasource::refreshPath(BaseString* folder)
{
    BaseAutoreleasePool pool;
    removeFilesUnderPath(folder);
    if (isFolder(folder))
        registerFolder(folder);
    removeEmptyContainers();
    changed_ = true;
    return true;
}

void DocumentsDatasource::indexPathInBackground(BaseString* folder)
{
    if (metadataValue(folder))
        return;
    queue(indexQueue_, "path", folder);
}

bool DocumentsDatasource::stopRequested(BaseObject* operation) const
{
    auto* running = dynamic_cast<BaseOperation*>(operation);
    return resetting_.load() || (running && running->isCancelRequested());
}

void DocumentsDatasource::indexWatchedFolder(BaseString* folder, BaseObject* operation)
{
    BaseArray* names = StoragePaths::subfoldersAtPath(folder, 0);
    for (BaseArray::ConstIterator it(names); it; it.next()) {
        if (stopRequested(operation))
            break;
        BaseAutoreleasePool pool;
        auto* name = static_cast<BaseString*>(it.object());
        if (!name->hasPrefix("."))
            registerFolder(folder->stringByAppendingPathComponent(name));
    }
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        setMetadataValue(folder, baseString("indexed"));
        invalidateCaches();
        didIndexPath(folder);
    }
    changed_ = true;
}

void DocumentsDatasource::search(BaseString* searched)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        BaseCollectionLocker locked(database_);
        auto* rows = new (0) BaseArray();
        if (run("SELECT * FROM files WHERE name LIKE ? ESCAPE '\\' ORDER BY id;",
                {baseString(SQLLikePattern::contains(searched->view()))}, rows)) {
            auto* results = new BaseArray();
            for (BaseArray::ConstIterator it(rows); it; it.next()) {
                BaseString* path = column(it.object(), "path");
                if (path && BaseFile::existsAtPath(path))
                    results->addObject(it.object());
                else if (path)
                    (void)run("DELETE FROM files WHERE path=?;", {path});
            }
            setRetained(searchResults_, results);
            release(results);
        }
    }
    changed_ = true;
}

BaseObject* DocumentsDatasource::handleMessage(BaseObject*, BaseObject* argument2)
{
    auto* message = dynamic_cast<BaseDictionary*>(argument2);
    if (!message)
        return nullptr;
    std::lock_guard<std::mutex> work(workLock_);
    BaseObject* operation = message->objectForCStringKey("__base_operation_object__");
    if (BaseString* folder = message->stringForCStringKey("path", nullptr))
        indexWatchedFolder(folder, operation);
    else if (BaseString* searched = message->stringForCStringKey("search", nullptr))
        search(searched);
    return nullptr;
}

void DocumentsDatasource::containerInfoForPath(BaseString* folder, BaseString** name, BaseString** details,
                                               BaseString** section)
{
    *name = folder->lastPathComponent(1);
    *details = baseString("");
    *section = baseString("");
}

void DocumentsDatasource::didIndexPath(BaseString*) {}
