// DocumentsDatasource: the index of the PDF documents the browser lists, a
// small SQLite database of sections (table headers), containers (folders of
// documents) and files. Watched folders are indexed on a worker queue,
// searches run on a second one; single folders are refreshed on the caller's
// thread. Every value reaches SQLite bound, never as SQL text.
//
// Locks: the datasource lock is always taken before the database's own lock,
// never the other way round. The browser holds the datasource lock around
// each table reload.
#pragma once

#include <atomic>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseOperationQueue;
class BaseString;
class SQLWrapper;

class DocumentsDatasource : public BaseObject {
public:
    static constexpr const char* kUserDocumentsSection = "User documents";
    static constexpr const char* kSearchResultsSection = "Search results";

    // Opens (creating) the database at the path; one that cannot be opened or
    // is of another version is deleted and built again.
    explicit DocumentsDatasource(BaseString* databasePath);
    ~DocumentsDatasource() override;

    const char* className() const override;

    // Cancels the pending work, waits for the running one to stop, deletes
    // the database and opens a fresh one; true when it opened.
    [[nodiscard]] bool reset();
    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }
    bool hasChanged() const { return changed_.load(); }
    // The browser's acknowledgement after it reloaded; the next change sets
    // the flag again.
    void clearChanged() { changed_ = false; }
    // True while the index queue has work.
    bool isIndexing() const;
    bool isSearching();

    int numberOfSections();
    BaseArray* sectionsKeys();
    BaseArray* sectionsNames();
    BaseString* sectionName(int index);
    int numberOfRowsInSection(int index);
    BaseArray* containersInSection(int index);
    // Under the datasource lock; retained and autoreleased; null out of range.
    BaseDictionary* containerAtIndex(int section, int row);

    // Queues a search of the file names holding the text (taken literally);
    // pending searches are cancelled.
    void startSearch(BaseString* text);
    void cancelSearch();
    void invalidateCaches();
    // Drops the containers without files (user folders stay) and the
    // sections left without containers.
    void removeEmptyContainers();
    // Indexes one folder again on the caller's thread: its files, its
    // container, and the containers and sections this empties. A folder that
    // is gone leaves the index. True.
    bool refreshPath(BaseString* folder);

    // The body of the queued operations: {"path"} indexes a watched folder,
    // {"search"} searches.
    BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2) override;

    // Name, details and section of a folder (all autoreleased). The base gives
    // the folder's name and empty texts.
    virtual void containerInfoForPath(BaseString* folder, BaseString** name, BaseString** details,
                                      BaseString** section);
    virtual void didIndexPath(BaseString* folder);

protected:
    void registerFolder(BaseString* folder);
    void registerContainer(BaseString* folder, BaseString* name, BaseString* details, BaseString* section);
    void addSection(BaseString* name, BaseString* key);
    // The rows of the files directly inside the folder.
    void removeFilesUnderPath(BaseString* folder);
    // The newest value written for the key, or null.
    BaseString* metadataValue(BaseString* key);
    void setMetadataValue(BaseString* key, BaseString* value);
    // Queues the index of a watched folder unless it has been indexed.
    void indexPathInBackground(BaseString* folder);
    void setChanged() { changed_ = true; }
    std::recursive_mutex& datasourceLock() { return lock_; }

private:
    [[nodiscard]] bool openDatabase();
    bool isDatabaseVersionCurrent();
    void indexWatchedFolder(BaseString* folder, BaseObject* operation);
    void search(BaseString* text);
    // Runs one statement with the values bound; its rows (dictionaries of
    // texts) are appended to `rows` when given.
    bool run(const char* sql, std::initializer_list<BaseString*> values, BaseArray* rows = nullptr);
    void queue(BaseOperationQueue* queue, const char* key, BaseString* value);
    bool stopRequested(BaseObject* operation) const;

    BaseString* path_;
    SQLWrapper* database_ = nullptr;
    BaseOperationQueue* indexQueue_;
    BaseOperationQueue* searchQueue_;
    BaseArray* sectionKeys_ = nullptr;
    BaseArray* sectionNames_ = nullptr;
    int cachedSection_ = -1;
    BaseArray* cachedContainers_ = nullptr;
    BaseArray* searchResults_ = nullptr;
    std::recursive_mutex lock_;
    std::atomic<bool> changed_ {true};
    // Held by every queued operation while it runs, so that reset never
    // replaces the database under one.
    std::mutex workLock_;
    std::atomic<bool> resetting_ {false};
};
