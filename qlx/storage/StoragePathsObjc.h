// StoragePathsObjc, the platform layer's side of the storage layout (class
// operations only, no state): the platform's folders by persistence mode,
// named folders inside them, exclusion from the device backup, migration of
// folders between modes and symbolic links. Failures are logged through the
// platform log and answered with NO or nil.
#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Ref.h"

// Where a named folder lives.
enum StoragePersistenceMode : int {
    StoragePersistent = 0,         // the user's Documents (file sharing)
    StoragePrivatePersistent = 1,  // Library/Private Documents
    StorageCached = 2,             // Library/Caches
    StorageTemporary = 3,          // the temporary folder
};

class StoragePathsObjc {
public:
    static Ref<NSString> persistentFilesPath();
    // The folder holding the Caches folder (Library) + "Private Documents".
    static Ref<NSString> privatePersistentFilesPath();
    static Ref<NSString> cachedFilesPath();
    static Ref<NSString> temporaryFilesPath();

    // The mode's folder + the name (nil for an unknown mode); with create,
    // made with its parents, nil after logging "StoragePaths : An error
    // occured %@" when that fails.
    static Ref<NSString> folderNamed(const NSString* name, int persistenceMode, bool createIfNeeded);
    // folderNamed with modes 0, 1, 2 and 3, creating.
    static Ref<NSString> persistentFolderNamed(const NSString* name);
    static Ref<NSString> privatePersistentFolderNamed(const NSString* name);
    static Ref<NSString> cachedFolderNamed(const NSString* name);
    static Ref<NSString> temporaryFolderNamed(const NSString* name);

    // Names of the entries that are folders, sorted by their bytes.
    static Ref<NSArray> foldersAtPath(const NSString* path);
    // Full paths of the entries that exist and are not folders and, given an
    // extension, end with it as written or in upper case; sorted.
    static Ref<NSArray> filesAtPath(const NSString* path, const NSString* extension);

    // YES, after logging "No backup attribute is available".
    static bool noBackupAttributeAvailable();
    // Marks an existing item as excluded from the backup and logs "Skipping
    // path from backup %@"; NO for a missing item, or after logging "Error
    // excluding %@ from backup %@".
    [[nodiscard]] static bool addSkipBackupAttributeToItemAtURL(const NSURL* url);
    // Logs "Setting the no backup attribute to folder %@", then the URL form.
    [[nodiscard]] static bool addSkipBackupAttributeToItemAtPath(const NSString* path);

    // Moves the named folder of the source mode into the target mode's
    // (created when missing), unless the old entry is already a link to it,
    // then removes the old entry; the private form also excludes the new
    // folder from the backup. NO, the old folder left in place, when a move
    // fails; YES otherwise, also when there was nothing to move.
    [[nodiscard]] static bool migrateFromPersistentToCached(const NSString* name);
    [[nodiscard]] static bool migrateFromCachedToPrivatePersistent(const NSString* name);
    // Moves every entry of the first folder into the second under its name;
    // NO at the first failure, after logging "An error occured while
    // migrating files from %@ to %@, error %@"; YES for a missing or empty
    // source.
    [[nodiscard]] static bool moveFilesInFolder(const NSString* folder, const NSString* toFolder);
    // Moves each listed file into the folder under its last path component;
    // the same failure rule.
    [[nodiscard]] static bool moveFiles(const NSArray* files, const NSString* toPath);
    // A symbolic link at the link path pointing to the target: YES when one
    // is there already; another link is replaced; anything else at the path
    // stays, and the link cannot be made (NO, logged).
    [[nodiscard]] static bool linkPathIfNeeded(const NSString* target, const NSString* linkPath);

    // Run at launch: removes the legacy folders "databases",
    // "Databases/Airspaces" and "Databases/Waypoints" of the user's
    // Documents, with the folders below Documents that they leave empty, and
    // excludes the Library folder from the backup.
    static void cleanupOldFiles();

private:
    [[nodiscard]] static bool migrate(const NSString* name, int fromMode, int toMode);
    [[nodiscard]] static bool moveItem(const NSString* from, const NSString* to);
};
