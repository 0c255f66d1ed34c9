/*
 * Installs downloaded add-on packages and keeps the app's databases current. A notification enters
 * through handleRequest, which leads to downloadComplete, the sync announcements or
 * resourcesRemoved. A finished download goes through installDownloadedFile, which finds the owning
 * add-on, lets installByExtension place the content, and then updates the add-on's record with the
 * paths placed. Listeners learn of changes through notifications, and database files are replaced
 * between an unload and a reload notice. The built-in databases follow a separate path,
 * updateBuiltInDatabases, which compares bake timestamps and shares replaceDatabase with the
 * downloads.
 */
#include "app/store/AddonsInstaller.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/store/PackageDigest.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "pelindor/briefing/BriefingReruduzi.h"
#include "pelindor/store/AddonCatalog.h"
#include "pelindor/store/BaseAddonsManager.h"
#include "pelindor/store/BaseInstalledAddon.h"
#include "pelindor/store/BaseStoreCatalog.h"
#include "pelindor/store/ChartPackage.h"
#include "pelindor/store/MapPackage.h"
#include "pelindor/store/StorageFolders.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/posix/AtomicFileWriter.h"
#include "platform/posix/FileDescriptor.h"
#include "qlx/alert/BaseUserAlert.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Null for a null dictionary, a missing entry or a value that is not a string, so callers can
// chain it onto lookups that may fail.
BaseString* stringMember(BaseDictionary* dictionary, const char* name)
{
    return dynamic_cast<BaseString*>(dictionary ? dictionary->objectForCStringKey(name) : nullptr);
}

// The text is copied into a std::string before the pool drains, so the result does not depend on
// the path object's lifetime. A null folder becomes an empty string, which callers must test
// before appending a file name.
std::string folderPath(BaseString* (*folder)())
{
    BaseAutoreleasePool pool;
    BaseString* path = folder();
    return path ? std::string(path->view()) : std::string();
}

// A chart package's "main_package" names one folder of the charts folder.
bool isPlainFolderName(BaseString* name)
{
    // The name is appended to the charts folder, and whatever stands there is removed before
    // unpacking. "." would name the charts folder itself and ".." its parent; a slash fails the
    // character test below. "LSGG charts" passes, "a/b" does not.
    if (!name || name->length() == 0 || name->view() == "." || name->view() == "..")
        return false;
    for (const char c : name->view())
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == ' ' || c == '-'))
            return false;
    return true;
}

// An empty key would be a prefix of everything, hence the length test. substr clamps to the text's
// end, so a resource key shorter than the add-on key compares unequal instead of throwing.
bool beginsWithKey(BaseString* resourceKey, BaseString* key)
{
    return key && resourceKey && key->length() > 0 && resourceKey->view().substr(0, key->length()) == key->view();
}

// The file's bytes written to a staging file beside the target, which must
// then open as an SQLite database before it is renamed over the target: a
// failed or foreign copy leaves the old database in place.
bool replaceDatabase(const std::string& source, const std::string& target)
{
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.isValid())
        return false;
    AtomicFileWriter writer(target);
    if (!writer.isOpen())
        return false;
    char buffer[65536];
    // read returns 0 only at the end of the file, and a negative count abandons the copy. A block
    // may be shorter than the buffer, so just the bytes actually read are written on.
    for (;;) {
        const ssize_t count = ::read(input.get(), buffer, sizeof buffer);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        if (!writer.write(buffer, static_cast<std::size_t>(count)))
            return false;
    }
    // The check opens the staging file, not the target. The wrapper is a temporary that is let go
    // when the condition ends, so this reference to the staging file is gone before the rename.
    if (!SQLWrapperObjC::createSQLWrapperAtPath(NSString::stringWithUTF8String(writer.stagingPath().c_str()), 0,
                                                nullptr))
        return false;
    return writer.commit();
}

} // namespace

// The first call constructs the installer and so registers its observers; a download that
// completes before that call is not handled here. Initialisation of the local static is
// thread-safe.
AddonsInstaller* AddonsInstaller::sharedInstaller()
{
    // Never destroyed: notifications may reach it from other threads at exit.
    static AddonsInstaller* const shared = new AddonsInstaller();
    return shared;
}

// Each name registered here needs its own branch in handleRequest, which ignores a name it does
// not recognise.
AddonsInstaller::AddonsInstaller()
{
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, &kDownloadCompleteNotification);
    center->addObserver(this, baseString(kReceivedFromSyncNotification));
    center->addObserver(this, baseString(BaseInstalledAddon::kDidRemoveResourcesNotification));
}

const char* AddonsInstaller::className() const { return "AddonsInstaller"; }

namespace {

void post(const char* name, BaseDictionary* data, BaseObject* sender)
{
    NotificationCenter::defaultCenter()->postNotification(baseString(name), data, sender, nullptr);
}

// Unlike post, this goes through the main event loop as a message, so listeners hear of the folder
// from that loop.
void postPathDidChange(BaseString* path, BaseObject* sender)
{
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(path, "PATH_DID_CHANGE_PATH");
    BaseEventLoop::mainLoop()->postMessage(baseString("PATH_DID_CHANGE"), data, sender, 1);
}

void postNewMap(BaseString* path, BaseObject* sender)
{
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(path, "path");
    post(AddonsInstaller::kNewMapAvailableNotification, data, sender);
}

void reloadTerrain() { ElevationSampler::sharedSampler()->reload(); }

// The charts folder of a chart package's extension; null for another one.
BaseString* chartsFolder(const std::string& extension)
{
    if (extension == "apk" || extension == "vpk")
        return StoragePaths::visualApproachDocumentsPath();
    if (extension == "ipk")
        return StoragePaths::instrumentApproachDocumentsPath();
    return nullptr;
}

} // namespace

// Data of another type turns into a null dictionary, which each branch accepts and treats as
// nothing to do. The pool bounds the temporaries of one notification, and the reply is null in
// every case.
BaseObject* AddonsInstaller::handleRequest(BaseString* name, BaseObject* data, BaseObject*)
{
    BaseAutoreleasePool pool;
    auto* dictionary = dynamic_cast<BaseDictionary*>(data);
    if (name->isEqual(&kDownloadCompleteNotification)) {
        downloadComplete(dictionary);
    } else if (name->view() == kReceivedFromSyncNotification) {
        // The array of paths is stored under the notification's own name. Entries that are not
        // strings are skipped without stopping the rest.
        auto* paths = dynamic_cast<BaseArray*>(dictionary ? dictionary->objectForCStringKey(kReceivedFromSyncNotification)
                                                          : nullptr);
        for (uint32_t i = 0; paths && i < paths->count(); ++i)
            if (auto* path = dynamic_cast<BaseString*>(paths->objectAtIndex(i)))
                announceFile(path);
    } else if (name->view() == BaseInstalledAddon::kDidRemoveResourcesNotification) {
        resourcesRemoved(dictionary);
    }
    return nullptr;
}

// The notification carries just a position in the shared queue, so the item is looked up there.
// Its information may be absent or of another type; null is then passed on and the installer reads
// the package header instead.
void AddonsInstaller::downloadComplete(BaseDictionary* data)
{
    if (!data || !data->objectForKey(&kQueueIndexKey))
        return;
    const int index = data->intForKey(&kQueueIndexKey, -1);
    // This must come before the cast to unsigned: -1 would turn into 4294967295.
    if (index < 0)
        return;
    BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
    RequestedItem* item = queue->itemAtIndex(static_cast<uint32_t>(index));
    if (!item)
        return;
    // A failed installation keeps the item (and its file) for another try.
    if (installDownloadedFile(item->localPath(), dynamic_cast<BaseDictionary*>(item->information())))
        queue->removeItem(item);
}

// Tries three sources in order: the key queued with the download, the installed add-ons' records,
// then the catalogue's bundles. For the resource "ch.quorvik.dem_free.x.alps" a queued
// "ch.quorvik.dem_free.x" is accepted at once. Null means that no owner was found.
BaseString* AddonsInstaller::addonKeyForResource(BaseString* resourceKey, BaseDictionary* information)
{
    if (!resourceKey)
        return nullptr;
    BaseString* queued = stringMember(information, BaseAddonsManager::kAddonKey);
    // The add-on key becomes part of the saved record's file name, so a queued key has to be
    // usable as one as well as being a prefix of the resource key. Failing either test moves on to
    // the next source.
    if (beginsWithKey(resourceKey, queued) && BaseStoreCatalog::isSafeFileComponent(queued))
        return queued;
    if (BaseString* recorded = BaseInstalledAddon::addonKeyForResource(resourceKey))
        return recorded;
    AddonCatalog* catalog = AddonCatalog::shared();
    BaseArray* bundles = catalog ? catalog->bundlesForResource(resourceKey) : nullptr;
    for (uint32_t i = 0; bundles && i < bundles->count(); ++i) {
        BaseString* key = stringMember(dynamic_cast<BaseDictionary*>(bundles->objectAtIndex(i)), "key");
        // The first bundle whose key is a prefix decides. If that key cannot serve as a file name
        // the search ends with null, and later bundles are not tried.
        if (beginsWithKey(resourceKey, key))
            return BaseStoreCatalog::isSafeFileComponent(key) ? key : nullptr;
    }
    return nullptr;
}

// True tells downloadComplete to drop the queue item; false keeps it, after an alert to the user.
// A null path returns false without an alert.
bool AddonsInstaller::installDownloadedFile(BaseString* path, BaseDictionary* information)
{
    if (!path)
        return false;
    BaseAutoreleasePool pool;
    const std::string extension(path->pathExtension() ? path->pathExtension()->view() : std::string_view());
    // Nothing is installed for this extension, yet the result is true, so the item leaves the
    // queue and no failure alert appears.
    if (extension == "mpk") {
        Diagnostics::report(Diagnostics::Level::info, "app.store", kOldMapsText);
        return true;
    }
    BaseDictionary* metadata = information;
    // Without the queue's information the record keeps the file's own MD5,
    // digested beside the install rather than in a pass of its own before it.
    std::unique_ptr<PackageDigest> digest;
    if (!metadata || !metadata->count()) {
        digest = std::make_unique<PackageDigest>(path);
        metadata = readPackageHeader(path);
    }
    // The key of the queue's information or of the header comes first; "package_unique_id" is the
    // fallback. With neither, no add-on can be found and the install fails.
    BaseString* resourceKey = stringMember(metadata, "key");
    if (!resourceKey)
        resourceKey = stringMember(metadata, "package_unique_id");
    // Without an add-on key the install below is skipped and the user sees the alert. A package
    // that has no resource key at all gets there without this log line.
    BaseString* addonKey = addonKeyForResource(resourceKey, information);
    if (resourceKey && !addonKey)
        NSLog("No add-on found for the resource %s: it is not recorded", resourceKey->cString());
    auto* installed = new (0) BaseArray();
    // Both tests are needed: the "db" branch returns true even when no database was copied, and an
    // empty list is then what marks the failure. The result of the removal is ignored because a
    // map sheet has usually been moved away already.
    if (addonKey && installByExtension(extension, path, addonKey, installed) && installed->count()) {
        (void)BaseFile::removeItemAtPath(path, 0);
        // The changes below go into a copy, so the dictionary handed in by the queue keeps its
        // entries.
        auto* record = autorelease(metadata->copy(1));
        // A resource known only by its "package_unique_id" is recorded under "key" too.
        record->setObjectForCStringKey(resourceKey, "key");
        // A "checksum" of the package's header stays, as it does in the package's meta.
        if (digest && !digest->hexDigest().empty() && !record->objectForCStringKey("checksum"))
            record->setObjectForCStringKey(baseString(digest->hexDigest().c_str()), "checksum");
        (void)BaseInstalledAddon::addonForKey(addonKey)->updateResourceFromInformation(record, installed);
        return true;
    }
    BaseUserAlert::show(baseString("Unable to install this file"),
                        BaseString::stringWithFormat("An error occured while trying to install this file %S. Please "
                                                     "reboot your device and try again.",
                                                     path->lastPathComponent(1)),
                        nullptr);
    return false;
}

// Places the content according to the file's extension and appends each resulting path to
// installed. The caller must look at that list as well as the result, since true alone does not
// prove that something was placed. An unknown extension returns false.
bool AddonsInstaller::installByExtension(const std::string& extension, BaseString* path, BaseString* addonKey,
                                         BaseArray* installed)
{
    if (extension == "hpk") {
        BaseString* maps = StoragePaths::mapsPath();
        if (!maps)
            return false;
        BaseString* destination = BaseString::stringWithFormat("%S/%S", maps, path->lastPathComponent(1));
        // An existing sheet of the same name is cleared first; if that fails, the download stays
        // where it is and the install stops.
        if (BaseFile::existsAtPath(destination) && !StorageFolders::removeInside(std::string(destination->view())))
            return false;
        // When the move fails, a copy followed by deleting the source takes its place. The new map
        // is announced and listed only after one of the two ways has succeeded.
        if (!BaseFile::moveItem(path, destination) &&
            !(BaseFile::copyItem(path, destination) && BaseFile::removeItemAtPath(path, 0)))
            return false;
        postNewMap(destination, this);
        installed->addObject(destination);
        return true;
    }
    if (extension == "db") {
        // Sources are told to unload before the file beneath them is replaced. The matching reload
        // below is posted on every way out of the loop, also when nothing was copied.
        post(kUnloadAllSourcesNotification, nullptr, this);
        static const struct {
            const char* marker;
            BaseString* (*folder)();
            const char* name;
        } databases[] = {{".waypoints", StoragePaths::waypointsPath, "waypoints.db"},
                         {".airspaces", StoragePaths::airspacesPath, "airspaces.db"},
                         {".obstacles", StoragePaths::obstaclesPath, "obstacles.db"}};
        for (const auto& database : databases) {
            // The add-on key, not the downloaded file's name, picks the target: a key containing
            // ".airspaces" installs as airspaces.db in the airspaces folder. The first marker
            // found wins, and a key with none of them installs nothing.
            if (addonKey->view().find(database.marker) == std::string_view::npos)
                continue;
            const std::string folder = folderPath(database.folder);
            const std::string destination = folder + "/" + database.name;
            std::error_code ignored;  // a folder that cannot be made fails the copy
            std::filesystem::create_directories(folder, ignored);
            // An empty folder would make the destination "/waypoints.db", at the root of the file
            // system, so it is ruled out before the copy.
            if (!folder.empty() && replaceDatabase(std::string(path->view()), destination))
                installed->addObject(baseString(destination.c_str()));
            break;
        }
        post(kReloadAllSourcesNotification, nullptr, this);
        return true;
    }
    if (extension == "epk" || extension == "3pk")
        return installTerrainPackage(path, extension == "3pk", installed);
    if (BaseString* folder = chartsFolder(extension)) {
        // The header is read and its folder name checked before anything on disk is touched, so a
        // refused package leaves the present charts alone.
        BaseString* main = stringMember(readPackageHeader(path), "main_package");
        if (!isPlainFolderName(main)) {
            NSLog("A chart package's main package is not one plain folder name: nothing installed");
            return false;
        }
        BaseString* destination = BaseString::stringWithFormat("%S/%S", folder, main);
        // The old folder goes as a whole, so charts that the new package no longer contains do not
        // linger beside the new ones.
        if (BaseFile::existsAtPath(destination) && !StorageFolders::removeInside(std::string(destination->view())))
            return false;
        {
            // Temporaries from unpacking are freed here, before listeners are told. The package
            // object was made with new and is released by hand inside the same scope.
            BaseAutoreleasePool unpacking;
            auto* package = new ChartPackage();
            package->setDestinationFolder(folder);
            package->install(path);
            release(package);
        }
        postPathDidChange(destination, this);
        installed->addObject(destination);
        return true;
    }
    return false;
}

// Combines the package's header with the file's MD5 under "checksum". A null path gives an empty
// dictionary, and a file that cannot be opened gives one without the MD5.
BaseDictionary* AddonsInstaller::readPackageMeta(BaseString* path)
{
    BaseDictionary* header = readPackageHeader(path);
    if (!path)
        return header;
    auto* meta = new (0) BaseDictionary();
    if (BaseFile* file = BaseFile::openFile(path, BaseFileModeRead))
        if (BaseString* checksum = BaseFileDigest::md5OfFile(file))
            meta->setObjectForCStringKey(checksum, "checksum");
    // The header is added after the computed MD5, so a "checksum" of its own takes precedence.
    meta->addEntriesFromDictionary(header);
    return meta;
}

// Never returns null: a null path, a file that cannot be opened, or a first object that is not a
// dictionary all give an empty result. Callers can therefore look up members without checking
// first.
BaseDictionary* AddonsInstaller::readPackageHeader(BaseString* path)
{
    auto* meta = new (0) BaseDictionary();
    if (!path)
        return meta;
    BaseFile* file = BaseFile::openFile(path, BaseFileModeRead);
    if (!file)
        return meta;
    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(file, nullptr));
    // Only the first serialized object is read; the package's content after it is left to the
    // unpacking classes.
    auto* header = dynamic_cast<BaseDictionary*>(serializer->readObject());
    (void)file->closeFile();
    if (!header)
        return meta;
    BaseTypedArray<BaseString>* keys = header->allKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        auto* key = static_cast<BaseString*>(keys->objectAtIndex(i));
        BaseObject* value = header->objectForKey(key);
        if (!value)
            continue;
        auto* valueText = dynamic_cast<BaseString*>(value);
        // Values of other types are turned into text, since stringMember accepts strings alone and
        // would otherwise report a numeric entry as missing.
        meta->setObjectForKey(valueText ? valueText : value->toString(BaseFormatDebug), key);
    }
    return meta;
}

// Unpacks into the given folder and returns the paths the package reports. The folder is split for
// the package: ".../elevation" gives the root "..." and the name "elevation".
BaseArray* AddonsInstaller::unpackPackage(BaseString* path, BaseString* folder)
{
    // Created outside the inner pool so that it outlives it. The paths have to be added before the
    // package that lists them is released.
    auto* files = new (0) BaseArray();
    {
        BaseAutoreleasePool pool;
        auto* package = new MapPackage();
        package->setRootFolder(folder->stringByDeletingLastPathComponent());
        package->setPackageName(folder->lastPathComponent(1));
        // The installer deletes the file itself once the whole install worked.
        package->setKeepPackageFile(true);
        package->install(path);
        files->addObjectsFromArray(package->installedFiles());
        release(package);
    }
    return files;
}

// Succeeds only if at least one file was unpacked. The terrain is reloaded either way, because the
// sampler does not answer from newly arrived files until then; a 3D package also gets its own
// notification.
bool AddonsInstaller::installTerrainPackage(BaseString* path, bool terrain3D, BaseArray* installed)
{
    BaseString* folder = terrain3D ? StoragePaths::packages3DPath() : StoragePaths::elevationPath();
    if (!folder)
        return false;
    BaseArray* files = unpackPackage(path, folder);
    installed->addObjectsFromArray(files);
    if (terrain3D)
        post(kNew3DPackageNotification, nullptr, sharedInstaller());
    reloadTerrain();
    return files->count() > 0;
}

// Handles a file that sync has already put in place: it repeats the notices an install would send,
// without moving or unpacking the file. A briefing is the exception, as it is loaded and saved.
void AddonsInstaller::announceFile(BaseString* path)
{
    BaseAutoreleasePool pool;
    const std::string extension(path->pathExtension() ? path->pathExtension()->view() : std::string_view());
    if (extension == "hpk") {
        postNewMap(path, this);
    } else if (extension == "db") {
        post(kUnloadAllSourcesNotification, nullptr, this);
        post(kReloadAllSourcesNotification, nullptr, this);
    } else if (extension == "epk") {
        reloadTerrain();
    } else if (extension == "3pk") {
        post(kNew3DPackageNotification, nullptr, this);
        reloadTerrain();
    } else if (BaseString* folder = chartsFolder(extension)) {
        // Listeners need the unpacked folder, not the package file, so its name is taken from the
        // header. A name that is not plain ends the announcement silently.
        BaseString* main = stringMember(readPackageHeader(path), "main_package");
        if (isPlainFolderName(main))
            postPathDidChange(BaseString::stringWithFormat("%S/%S", folder, main), this);
    } else if (extension == "plbr") {
        auto* briefing = new BriefingReruduzi();
        briefing->setPath(path);
        // Saved only after a successful load, so an unreadable file does not overwrite anything
        // with an empty briefing.
        if (briefing->load())
            (void)briefing->saveBriefing();
        release(briefing);
    }
}

// The key's prefix tells which data to refresh: "ch.quorvik.dem_free.x" reloads the terrain, a 3D
// key does that and posts the 3D notice, and any other key reloads the maps. Without a key nothing
// happens.
void AddonsInstaller::resourcesRemoved(BaseDictionary* data)
{
    BaseString* key = stringMember(data, "key");
    if (!key)
        return;
    if (key->hasPrefix("ch.quorvik.3d.")) {
        post(kNew3DPackageNotification, nullptr, this);
        reloadTerrain();
    } else if (key->hasPrefix("ch.quorvik.dem_free.")) {
        reloadTerrain();
    } else {
        post(kReloadMapsNotification, nullptr, this);
    }
}

// Reads when a database was baked. A missing file, a failed open or query, an empty table and a
// value that is not a string all give 0, which updateBuiltInDatabase treats as no usable
// timestamp.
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
    if (!database->executeQuery(NSString::stringWithUTF8String("SELECT timestamp FROM bake;").get(), rows.get()) ||
        rows->count() == 0)
        return 0;
    // The last row returned counts: of three rows, the one at index 2.
    auto* row = dynamic_cast<NSDictionary*>(rows->objectAtIndex(rows->count() - 1).get());
    Ref<NSObject> value = row ? row->objectForKey(NSString::stringWithUTF8String("timestamp").get()) : nullptr;
    auto* timestamp = dynamic_cast<NSString*>(value.get());
    return timestamp ? std::atoll(timestamp->UTF8String()) : 0;
}

// The folder is empty when the storage path is unavailable, and updateBuiltInDatabase then skips
// the entry. obstacles.db is not listed, so this update leaves it alone.
std::vector<AddonsInstaller::BuiltInDatabase> AddonsInstaller::builtInDatabases()
{
    const std::string resources = NSBundle::mainBundle()->resourcePath()->text() + "/";
    return {{"waypoints.db", "waypoints", resources + "waypoints.db", folderPath(StoragePaths::waypointsPath)},
            {"airspaces.db", "airspaces", resources + "airspaces.db", folderPath(StoragePaths::airspacesPath)}};
}

// False means that a needed copy failed; having nothing to do counts as success.
bool AddonsInstaller::updateBuiltInDatabase(const BuiltInDatabase& database)
{
    const std::string& resource = database.resourcePath;
    const std::string& installedFolder = database.installedFolder;
    const long long shipped = bakeTimestamp(resource);
    if (installedFolder.empty() || shipped <= 0)
        return true;
    const std::string installed = installedFolder + "/" + database.name;
    // Only a strictly newer database replaces the installed one: 200 over 100 is copied, 200 over
    // 200 is not. A missing installed file reads as 0, so any positive timestamp installs it.
    // Returning here also spares the sources a needless unload.
    if (shipped <= bakeTimestamp(installed))
        return true;
    BaseAutoreleasePool pool;
    post(kUnloadAllSourcesNotification, nullptr, this);
    std::error_code ignored;  // a folder that cannot be made fails the copy
    std::filesystem::create_directories(installedFolder, ignored);
    const bool copied = replaceDatabase(resource, installed);
    // Posted after a failed copy too, since the sources were unloaded and the old database is
    // still there to be opened again.
    post(kReloadAllSourcesNotification, nullptr, this);
    if (!copied)
        NSLog("An error occured while installing/updating built-in %s database", database.what.c_str());
    return copied;
}

bool AddonsInstaller::updateBuiltInDatabases()
{
    // One update at a time: two would race on the same staging and target.
    static std::mutex& updating = *new std::mutex;
    std::lock_guard<std::mutex> guard(updating);
    bool updated = true;
    // The call stands left of && so that it runs even after an earlier failure; swapped round, a
    // failed waypoints update would skip airspaces.
    for (const BuiltInDatabase& database : builtInDatabases())
        updated = updateBuiltInDatabase(database) && updated;
    return updated;
}
