// MultiDatabaseLoader: a set of open read-only SQLite databases of one kind
// (every installed waypoint database, every obstacle database, ...) queried
// together. It drops its databases when the package installer announces
// "mdb_loaded_unload_all_sources" and reopens them on
// "mdb_loaded_reload_all_sources".
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseString;
class SQLWrapper;

class MultiDatabaseLoader : public BaseObject {
public:
    static BaseString* unloadAllSourcesNotification();
    static BaseString* reloadAllSourcesNotification();

    MultiDatabaseLoader();
    ~MultiDatabaseLoader() override;

    MultiDatabaseLoader(const MultiDatabaseLoader&) = delete;

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;

    // Opens the file read-only and appends it; false (nothing kept) when it
    // does not open.
    bool addDatabaseAtPath(BaseString* path);
    // Appends to `rows` the rows (column name → text) of the SQL on every
    // database in order; a database on which it fails adds nothing.
    void queryAllDatabases(const char* sql, BaseArray* rows);
    // The same with the SQL's "?" parameters bound, in order, to the values
    // (texts and numbers), so that outside data never becomes SQL text; a
    // NULL column has no entry, as with `exec`.
    void queryAllDatabases(const char* sql, const BaseArray* parameters, BaseArray* rows);
    void unloadAllSources();
    // Ends both registrations; concrete loaders call it first thing in their
    // destructors.
    void stopObserving();
    int databaseCount() const;

protected:
    // Opens the databases of the loader's kind; the base does nothing.
    virtual void reloadSources();
    // After a database was added; the base does nothing.
    virtual void sourcesChanged();
    // Held around the concrete loaders' queries and every change of the list.
    std::recursive_mutex& lock() const { return lock_; }
    // The open database at the index (borrowed), or null past the end; for
    // queries of a loader's own, under lock().
    SQLWrapper* databaseAtIndex(int index) const;

private:
    BaseArray* databases_;
    mutable std::recursive_mutex lock_;
};
