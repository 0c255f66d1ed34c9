// BaseInstalledAddon, the device's record of one add-on: which of its
// resources are installed, where their files lie, their sizes and hashes,
// and, once the catalogue's files of the add-on are known, which resources
// are missing and which have a newer version. Each record is one JSON file,
// "<add-on key>.bir", in the storage folder; there is one shared record per
// key for the whole run.
//
// Hashes are compared without regard to letter case (the digest is the same
// whichever case the catalogue writes it in). Paths the record deletes are
// resolved and deleted only inside the storage folders.
#pragma once

#include <atomic>
#include <cstdint>

#include "qlx/document/BaseDocument.h"

class BaseArray;
class BaseBuffer;
class BaseDictionary;
class BaseString;

class BaseInstalledAddon : public BaseDocument {
public:
    static constexpr const char* kDidUpdateResourcesNotification = "BUNDLE_DID_UPDATE_RESOURCES";
    static constexpr const char* kWillRemoveResourcesNotification = "BUNDLE_WILL_REMOVE_RESOURCES";
    static constexpr const char* kDidRemoveResourcesNotification = "BUNDLE_DID_REMOVE_RESOURCES";

    // ---- class operations ---------------------------------------------------
    static void setStorageFolder(BaseString* folder);
    // The storage folder, "/", the key and ".bir"; pool-owned.
    static BaseString* recordPathForKey(BaseString* key);
    // The shared record of the key, created and loaded on the first request;
    // it lives until the process ends. Null for a key that is not one plain
    // file name (letters, digits, "." and "_").
    static BaseInstalledAddon* addonForKey(BaseString* key);
    // Turns every ".plist" record of the folder into a ".bir" record and
    // deletes the ".plist". Always true.
    static bool convertLegacyRecords(BaseString* folder);
    // The keys of the records on the device (the ".bir" files of the storage
    // folder), sorted; pool-owned.
    static BaseArray* recordKeys();
    // The longest record key K on the device such that the resource key
    // begins with K followed by "."; null when none.
    static BaseString* addonKeyForResource(BaseString* resourceKey);
    // A record file's content: a pool-owned dictionary of resource key ->
    // entry, keeping only entries that are dictionaries and, in them, only
    // the members of the expected kinds; null when the bytes do not hold a
    // dictionary in a format the base library reads.
    static BaseDictionary* recordFromBuffer(BaseBuffer* buffer);

    const char* className() const override;
    [[nodiscard]] bool loadContent() override;
    // Recomputes the update state after every successful save.
    void didSave() override;

    BaseString* key() const { return key_; }
    // The product's name once its details are loaded, else the key.
    BaseString* name();
    // The product's name, else the localised "Error - product details not found".
    BaseString* productTitle();
    // A pool-owned copy, or null.
    BaseDictionary* productDetails();
    // Fetches the product details and files from the catalogue while none
    // are held; true when product details are held afterwards.
    bool loadProductDetails();
    void resetProductDetails();

    // The catalogue resources sorted by "name"; pool-owned.
    BaseArray* catalogResources();
    BaseDictionary* catalogResource(BaseString* resourceKey);
    // A pool-owned copy of the missing resources.
    BaseDictionary* missingResources();
    uint32_t updateCount();
    uint32_t missingCount();
    uint64_t installedCount() const { return installedCount_.load(); }
    uint64_t totalSize() const { return totalSize_.load(); }
    bool hasInstalledData() const { return totalSize_.load() != 0; }

    // 1 update available, 2 installed, 0 not installed.
    int resourceState(BaseString* resourceKey);
    BaseString* resourceStatusText(BaseString* resourceKey);
    const char* resourceStatusIcon(BaseString* resourceKey);
    const char* statusIcon();
    BaseString* statusText();
    BaseString* summaryText();
    // Resource key -> queue item of the add-on's queued downloads; pool-owned.
    BaseDictionary* downloadsInProgress();
    // Rows {"key", "name", "size", "state"} sorted by "name"; pool-owned.
    BaseArray* resourceList();

    void installMissingResources();
    void installUpdates();
    void installResource(BaseString* resourceKey);

    // From the installer's metadata: "key", "name", "hash" (else "checksum")
    // and "timestamp".
    bool updateResourceFromInformation(BaseDictionary* metadata, BaseArray* paths);
    bool updateResource(BaseString* resourceKey, BaseString* name, BaseArray* paths, BaseString* hash,
                        double timestamp);
    bool removeResource(BaseString* resourceKey, bool defer);
    bool removeAllResources();
    void refreshSizes(bool noSave);
    void refreshUpdateState();

private:
    explicit BaseInstalledAddon(BaseString* key);
    ~BaseInstalledAddon() override;

    // 1 updates pending, 2 something installed, 0 nothing.
    int overallState();
    // Bytes of the files at the path (a folder's direct entries); -1 when
    // nothing is there.
    static int64_t sizeAtPath(BaseString* storedPath);

    BaseString* key_;
    BaseDictionary* catalog_;
    BaseDictionary* updates_;
    BaseDictionary* missing_;
    BaseDictionary* productDetails_ = nullptr;
    std::atomic<uint64_t> installedCount_ {0};
    std::atomic<uint64_t> totalSize_ {0};
};
