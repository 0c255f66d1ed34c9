#include "pelindor/aerodata/MultiDatabaseLoader.h"

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr int32_t kReadOnly = 0x1;

} // namespace

BaseString* MultiDatabaseLoader::unloadAllSourcesNotification()
{
    return BaseString::constantString("mdb_loaded_unload_all_sources");
}

BaseString* MultiDatabaseLoader::reloadAllSourcesNotification()
{
    return BaseString::constantString("mdb_loaded_reload_all_sources");
}

MultiDatabaseLoader::MultiDatabaseLoader() : databases_(new BaseArray())
{
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, unloadAllSourcesNotification());
    center->addObserver(this, reloadAllSourcesNotification());
}

MultiDatabaseLoader::~MultiDatabaseLoader()
{
    stopObserving();
    release(databases_);
}

const char* MultiDatabaseLoader::className() const { return "MultiDatabaseLoader"; }

void MultiDatabaseLoader::stopObserving() { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

BaseObject* MultiDatabaseLoader::handleRequest(BaseString* name, BaseObject*, BaseObject*)
{
    if (BaseObject::areEqual(name, unloadAllSourcesNotification()))
        unloadAllSources();
    else if (BaseObject::areEqual(name, reloadAllSourcesNotification()))
        reloadSources();
    return nullptr;
}

bool MultiDatabaseLoader::addDatabaseAtPath(BaseString* path)
{
    auto* database = new SQLWrapper(path, kReadOnly, nullptr);
    if (!database->open()) {
        release(database);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        databases_->addObject(database);
    }
    release(database);
    sourcesChanged();
    return true;
}

void MultiDatabaseLoader::queryAllDatabases(const char* sql, BaseArray* rows)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t i = 0; i < databases_->count(); ++i) {
        BaseArray* found = rows;
        // The other databases still answer; the rows of this one are missing.
        if (!static_cast<SQLWrapper*>(databases_->objectAtIndex(i))->exec(sql, &found))
            Diagnostics::reportFormat(Diagnostics::Level::error, "pelindor.aerodata",
                                      "Aeronautical database %u cannot run: %s", i, sql);
    }
}

void MultiDatabaseLoader::queryAllDatabases(const char* sql, const BaseArray* parameters, BaseArray* rows)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t i = 0; i < databases_->count(); ++i) {
        // The rows of one database at a time: a failure adds none of them.
        auto* found = new (0) BaseArray();
        if (static_cast<SQLWrapper*>(databases_->objectAtIndex(i))->execBound(sql, parameters, found))
            rows->addObjectsFromArray(found);
        else
            Diagnostics::reportFormat(Diagnostics::Level::error, "pelindor.aerodata",
                                      "Aeronautical database %u cannot run: %s", i, sql);
    }
}

void MultiDatabaseLoader::unloadAllSources()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    databases_->removeAllObjects();
}

int MultiDatabaseLoader::databaseCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int>(databases_->count());
}

SQLWrapper* MultiDatabaseLoader::databaseAtIndex(int index) const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (index < 0 || static_cast<uint32_t>(index) >= databases_->count())
        return nullptr;
    return static_cast<SQLWrapper*>(databases_->objectAtIndex(static_cast<uint32_t>(index)));
}

void MultiDatabaseLoader::reloadSources() {}

void MultiDatabaseLoader::sourcesChanged() {}
