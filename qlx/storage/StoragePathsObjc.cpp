/*
 * Finds the platform's standard folders, makes named folders in them, lists their contents, keeps
 * items out of the device backup and moves files between folders. folderNamed turns a persistence
 * mode into a base folder, and the named-folder methods and migrate go through it. migrate makes
 * the target first, moves the entries one by one through moveItem, marks a private target for
 * backup exclusion and removes the old folder last. Failures come back as null or false, often
 * with a log line.
 */
#include "qlx/storage/StoragePathsObjc.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"

namespace {

Ref<NSString> firstSearchPath(NSSearchPathDirectory directory)
{
    // Asks for the user's own folders with "~" expanded. An empty answer gives null, which
    // folderNamed and privatePersistentFilesPath test for.
    Ref<NSArray> paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    return paths->count() > 0 ? Ref<NSString>(static_cast<NSString*>(paths->objectAtIndex(0).get())) : nullptr;
}

NSFileManager* files()
{
    return NSFileManager::defaultManager();
}

Ref<NSArray> sortedByBytes(std::vector<Ref<NSString>> items)
{
    // A directory is listed in no defined order, so this makes the result repeatable. The
    // comparison must be strict, false for equal names, as std::sort demands.
    std::sort(items.begin(), items.end(), [](const Ref<NSString>& a, const Ref<NSString>& b) {
        return a->compare(b.get()) < 0;
    });
    Ref<NSMutableArray> sorted = NSMutableArray::arrayWithCapacity(items.size());
    for (Ref<NSString>& item : items)
        sorted->addObject(std::move(item));
    return sorted;
}

bool isSymbolicLink(const NSString* path)
{
    // attributesOfItemAtPath describes a link itself and not what it points to, so a link whose
    // target is gone still counts. A missing path has no attributes and gives false.
    Ref<NSDictionary> attributes = files()->attributesOfItemAtPath(path, nullptr);
    Ref<NSObject> type = attributes ? attributes->objectForKey(NSString::stringWithUTF8String(NSFileType).get())
                                    : nullptr;
    return type && type->isEqual(NSString::stringWithUTF8String(NSFileTypeSymbolicLink).get());
}

bool linksTo(const NSString* link, const NSString* target)
{
    Ref<NSString> destination = files()->destinationOfSymbolicLinkAtPath(link, nullptr);
    // Compares the text stored in the link without resolving it, so a relative link to the same
    // folder counts as a different target.
    return destination && target && destination->isEqual(target);
}

}  // namespace

// ---- the platform's folders ----------------------------------------------------------------

Ref<NSString> StoragePathsObjc::persistentFilesPath()
{
    return firstSearchPath(NSDocumentDirectory);
}

Ref<NSString> StoragePathsObjc::privatePersistentFilesPath()
{
    // A sibling of the caches folder: "/x/Library/Caches" gives "/x/Library/Private Documents".
    // Nothing is created here; folderNamed does that when asked.
    Ref<NSString> caches = cachedFilesPath();
    return caches ? caches->stringByDeletingLastPathComponent()->stringByAppendingPathComponent("Private Documents")
                  : nullptr;
}

Ref<NSString> StoragePathsObjc::cachedFilesPath()
{
    return firstSearchPath(NSCachesDirectory);
}

Ref<NSString> StoragePathsObjc::temporaryFilesPath()
{
    return NSTemporaryDirectory();
}

Ref<NSString> StoragePathsObjc::folderNamed(const NSString* name, int persistenceMode, bool createIfNeeded)
{
    Ref<NSString> base;
    switch (persistenceMode) {
    case StoragePersistent:
        base = persistentFilesPath();
        break;
    case StoragePrivatePersistent:
        base = privatePersistentFilesPath();
        break;
    case StorageCached:
        base = cachedFilesPath();
        break;
    case StorageTemporary:
        base = temporaryFilesPath();
        break;
    default:
        // An unknown mode ends here, before anything is created on disk.
        return nullptr;
    }
    if (!base || !name)
        return nullptr;
    Ref<NSString> folder = base->stringByAppendingPathComponent(name);
    Ref<NSError> error;
    // Creation with intermediate folders also succeeds when the folder is already there, so
    // repeated calls return the same path. Without createIfNeeded the path is returned unchecked
    // and may name nothing.
    if (createIfNeeded && !files()->createDirectoryAtPath(folder.get(), true, nullptr, &error)) {
        NSLog("StoragePaths : An error occured %@", error);
        return nullptr;
    }
    return folder;
}

Ref<NSString> StoragePathsObjc::persistentFolderNamed(const NSString* name)
{
    return folderNamed(name, StoragePersistent, true);
}

Ref<NSString> StoragePathsObjc::privatePersistentFolderNamed(const NSString* name)
{
    return folderNamed(name, StoragePrivatePersistent, true);
}

Ref<NSString> StoragePathsObjc::cachedFolderNamed(const NSString* name)
{
    return folderNamed(name, StorageCached, true);
}

Ref<NSString> StoragePathsObjc::temporaryFolderNamed(const NSString* name)
{
    return folderNamed(name, StorageTemporary, true);
}

// ---- listings ------------------------------------------------------------------------------

Ref<NSArray> StoragePathsObjc::foldersAtPath(const NSString* path)
{
    std::vector<Ref<NSString>> folders;
    // A null path or a failed listing leaves names null, so the loop is not entered and the result
    // is an empty array. The result holds bare names, while filesAtPath gives full paths.
    Ref<NSArray> names = path ? files()->contentsOfDirectoryAtPath(path, nullptr) : nullptr;
    for (std::size_t i = 0; names && i < names->count(); ++i) {
        Ref<NSString> name(static_cast<NSString*>(names->objectAtIndex(i).get()));
        bool isDirectory = false;
        // fileExistsAtPath follows links, so a link to a folder is listed as a folder.
        if (files()->fileExistsAtPath(path->stringByAppendingPathComponent(name.get()).get(), &isDirectory) &&
            isDirectory)
            folders.push_back(name);
    }
    return sortedByBytes(std::move(folders));
}

Ref<NSArray> StoragePathsObjc::filesAtPath(const NSString* path, const NSString* extension)
{
    // Two spellings match, the one given and its upper-case form: "db" finds "a.db" and "A.DB" but
    // not "a.Db".
    Ref<NSString> upper = extension ? extension->uppercaseString() : nullptr;
    std::vector<Ref<NSString>> found;
    Ref<NSArray> names = path ? files()->contentsOfDirectoryAtPath(path, nullptr) : nullptr;
    for (std::size_t i = 0; names && i < names->count(); ++i) {
        auto* name = static_cast<NSString*>(names->objectAtIndex(i).get());
        Ref<NSString> full = path->stringByAppendingPathComponent(name);
        bool isDirectory = true;
        if (!files()->fileExistsAtPath(full.get(), &isDirectory) || isDirectory)
            continue;
        if (!extension || name->hasSuffix(extension->UTF8String()) || name->hasSuffix(upper->UTF8String()))
            found.push_back(full);
    }
    return sortedByBytes(std::move(found));
}

// ---- backup --------------------------------------------------------------------------------

bool StoragePathsObjc::noBackupAttributeAvailable()
{
    NSLog("No backup attribute is available");
    return true;
}

bool StoragePathsObjc::addSkipBackupAttributeToItemAtURL(const NSURL* url)
{
    // The item must already exist, since the exclusion is a property of the item and not of the
    // path: create a folder before marking it. The null test comes first because url->path() is
    // read later in the same condition.
    if (!url || !noBackupAttributeAvailable() || !files()->fileExistsAtPath(url->path()))
        return false;
    Ref<NSError> error;
    if (!url->setResourceValue(NSNumber::numberWithBool(true).get(), NSURLIsExcludedFromBackupKey,
                                                   &error)) {
        NSLog("Error excluding %@ from backup %@", url->path()->lastPathComponent(), error);
        return false;
    }
    NSLog("Skipping path from backup %@", url->path());
    return true;
}

bool StoragePathsObjc::addSkipBackupAttributeToItemAtPath(const NSString* path)
{
    NSLog("Setting the no backup attribute to folder %@", path);
    return addSkipBackupAttributeToItemAtURL(NSURL::fileURLWithPath(path).get());
}

// ---- migration and links ---------------------------------------------------------------------

bool StoragePathsObjc::migrateFromPersistentToCached(const NSString* name)
{
    return migrate(name, StoragePersistent, StorageCached);
}

bool StoragePathsObjc::migrateFromCachedToPrivatePersistent(const NSString* name)
{
    return migrate(name, StorageCached, StoragePrivatePersistent);
}

bool StoragePathsObjc::migrate(const NSString* name, int fromMode, int toMode)
{
    // The old folder is only named, not created, while the new one is made so that the entries
    // have somewhere to go.
    Ref<NSString> oldFolder = folderNamed(name, fromMode, false);
    Ref<NSString> newFolder = folderNamed(name, toMode, true);
    if (!oldFolder || !newFolder)
        return false;
    NSLog("Migrating %@", name);
    // When the old path is already a link to the new folder, listing it would show the new
    // folder's own files, and moving each onto itself would fail. The move is then skipped, and
    // the removal below takes away just the link.
    bool alreadyLinked = isSymbolicLink(oldFolder.get()) && linksTo(oldFolder.get(), newFolder.get());
    if (!alreadyLinked && !moveFilesInFolder(oldFolder.get(), newFolder.get()))
        return false;
    // The platform itself leaves caches out of the backup, so a move there needs no mark; the
    // private folder lies outside them.
    if (toMode == StoragePrivatePersistent)
        (void)addSkipBackupAttributeToItemAtPath(newFolder.get());  // logs a failure
    // Its files are moved: what is left of it is only in the way.
    (void)files()->removeItemAtPath(oldFolder.get(), nullptr);
    // A failed mark or removal does not change the result. An old folder that never existed also
    // ends here, with nothing moved.
    return true;
}

bool StoragePathsObjc::moveItem(const NSString* from, const NSString* to)
{
    Ref<NSError> error;
    // moveItemAtPath does not overwrite: an entry already at the destination makes it fail.
    if (files()->moveItemAtPath(from, to, &error))
        return true;
    NSLog("An error occured while migrating files from %@ to %@, error %@", from, to, error);
    return false;
}

bool StoragePathsObjc::moveFilesInFolder(const NSString* folder, const NSString* toFolder)
{
    Ref<NSArray> names = folder ? files()->contentsOfDirectoryAtPath(folder, nullptr) : nullptr;
    // Only the top level is walked; a sub-folder moves whole, as one entry. The first failure
    // stops the loop, and entries already moved stay in the new folder, so a later call meets only
    // the rest.
    for (std::size_t i = 0; names && i < names->count(); ++i) {
        auto* name = static_cast<NSString*>(names->objectAtIndex(i).get());
        if (!moveItem(folder->stringByAppendingPathComponent(name).get(),
                      toFolder->stringByAppendingPathComponent(name).get()))
            return false;
    }
    return true;
}

bool StoragePathsObjc::moveFiles(const NSArray* list, const NSString* toPath)
{
    for (std::size_t i = 0; list && i < list->count(); ++i) {
        auto* file = dynamic_cast<NSString*>(list->objectAtIndex(i).get());
        // Only the last component is kept: "/a/b/x.db" goes to toPath + "/x.db". Two files of the
        // same name from different folders therefore collide, and the second move fails.
        if (!file || !moveItem(file, toPath->stringByAppendingPathComponent(file->lastPathComponent().get()).get()))
            return false;
    }
    return true;
}

bool StoragePathsObjc::linkPathIfNeeded(const NSString* target, const NSString* linkPath)
{
    Ref<NSError> error;
    if (isSymbolicLink(linkPath)) {
        if (linksTo(linkPath, target))
            return true;
        // A link to another target has to go first, as createSymbolicLinkAtPath does not replace
        // an existing item. If the removal fails, the creation is still tried and its failure
        // gives false. A real file or folder at linkPath is not removed.
        if (!files()->removeItemAtPath(linkPath, &error))
            NSLog("Unable to remove symlink for %@ : %@\n", linkPath->lastPathComponent(), error);
    }
    if (files()->createSymbolicLinkAtPath(linkPath, target, &error))
        return true;
    NSLog("Unable to create symlink for %@ : %@\n", target->lastPathComponent(), error);
    return false;
}

void StoragePathsObjc::cleanupOldFiles()
{
    // Releases the temporary strings made below when the method returns.
    BaseAutoreleasePool pool;
    Ref<NSString> documents = persistentFilesPath();
    if (!documents)
        return;
    BaseString* documentsFolder = BaseStringBridge::fromNSString(documents.get());
    for (const char* legacy : {"databases", "Databases/Airspaces/", "Databases/Waypoints/"}) {
        BaseString* path = documentsFolder->stringByAppendingPathComponent(legacy);
        // After "Databases/Airspaces/" is removed, rmdir takes "Databases" only if it is empty;
        // with "Waypoints" still inside it refuses, the loop stops, and the next round tries
        // again. For "databases" the parent is the Documents folder at once, so no rmdir is
        // called.
        if (!BaseFile::removeItemAtPath(path, BaseFileRemoveRecursive))
            continue;
        // The folders the removal left empty go too, up to the Documents
        // folder itself, which stays.
        for (BaseString* parent = path->stringByRemovingTrailingSlash()->stringByDeletingLastPathComponent();
             parent->length() > documentsFolder->length() && parent->hasPrefixString(documentsFolder) &&
             ::rmdir(parent->cString()) == 0;
             parent = parent->stringByDeletingLastPathComponent()) {
        }
    }
    // Excluding the Library folder covers what lies in it, the private folder included.
    if (Ref<NSString> library = firstSearchPath(NSLibraryDirectory))
        (void)addSkipBackupAttributeToItemAtPath(library.get());  // logs a failure
}
