#include "app/store/AddonsInstaller.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/posix/AtomicFileWriter.h"
#include "platform/posix/FileDescriptor.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Copies the file through a staging file beside the target.
bool copyFile(const std::string& source, const std::string& target)
{
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.isValid())
        return false;
    AtomicFileWriter writer(target);
    if (!writer.isOpen())
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(input.get(), buffer, sizeof buffer);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        if (!writer.write(buffer, static_cast<std::size_t>(count)))
            return false;
    }
    return writer.commit();
}

void post(const char* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(name), nullptr,
                                                                nullptr);
}

std::string folderPath(BaseString* (*folder)())
{
    BaseAutoreleasePool pool;
    BaseString* path = folder();
    return path ? std::string(path->view()) : std::string();
}

} // namespace

AddonsInstaller* AddonsInstaller::sharedInstaller()
{
    // Never destroyed: the installer's thread may still use it at exit.
    static AddonsInstaller* const shared = new AddonsInstaller();
    return shared;
}

long long AddonsInstaller::bakeTimestamp(const std::string& path)
{
    if (!NSFileManager::defaultManager()->fileExistsAtPath(NSString::stringWithUTF8String(path.c_str()).get()))
        return 0;
    Ref<SQLWrapperObjC> database =
        SQLWrapperObjC::createSQLWrapperAtPath(NSString::stringWithUTF8String(path.c_str()), 0, nullptr);
    if (!database)
        return 0;
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(1);
    // A file without the table is logged by the wrapper and reads as 0.
    if (!database->executeQuery(NSString::stringWithUTF8String("SELECT timestamp FROM bake LIMIT 1;").get(),
                                rows.get()) ||
        rows->count() == 0)
        return 0;
    auto* row = dynamic_cast<NSDictionary*>(rows->objectAtIndex(0).get());
    Ref<NSObject> value = row ? row->objectForKey(NSString::stringWithUTF8String("timestamp").get()) : nullptr;
    auto* text = dynamic_cast<NSString*>(value.get());
    return text ? std::atoll(text->UTF8String()) : 0;
}

std::vector<AddonsInstaller::BuiltInDatabase> AddonsInstaller::builtInDatabases()
{
    const std::string resources = NSBundle::mainBundle()->resourcePath()->text() + "/";
    return {{"waypoints.db", "waypoints", resources + "waypoints.db", folderPath(StoragePaths::waypointsPath)},
            {"airspaces.db", "airspaces", resources + "airspaces.db", folderPath(StoragePaths::airspacesPath)}};
}

bool AddonsInstaller::updateBuiltInDatabase(const BuiltInDatabase& database)
{
    const std::string& resource = database.resourcePath;
    const std::string& installedFolder = database.installedFolder;
    const long long shipped = bakeTimestamp(resource);
    if (installedFolder.empty() || shipped <= 0)
        return true;
    const std::string installed = installedFolder + "/" + database.name;
    if (shipped <= bakeTimestamp(installed))
        return true;
    post(kUnloadAllSourcesNotification);
    std::error_code ignored;  // a folder that cannot be made fails the copy
    std::filesystem::create_directories(installedFolder, ignored);
    const bool copied = copyFile(resource, installed);
    post(kReloadAllSourcesNotification);
    if (!copied)
        NSLog("An error occured while installing/updating built-in %s database", database.what.c_str());
    return copied;
}

bool AddonsInstaller::updateBuiltInDatabases()
{
    // One update at a time: two would race on the same staging and target.
    static std::mutex updating;
    std::lock_guard<std::mutex> guard(updating);
    bool updated = true;
    for (const BuiltInDatabase& database : builtInDatabases())
        updated = updateBuiltInDatabase(database) && updated;
    return updated;
}
