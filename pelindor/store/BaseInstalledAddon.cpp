/*
 * Keeps one record per add-on of the resources installed on disk, and derives from it what is
 * missing or can be updated. addonForKey creates each record once, loads its ".bir" file and
 * checks the listed files; setStorageFolder has to come first, because the path is fixed at that
 * moment. loadProductDetails fills catalog_, and refreshUpdateState compares it with content() to
 * rebuild missing_ and updates_. The install methods pass catalogue entries to the download queue,
 * while updateResource and removeResource change content() and save, after which didSave compares
 * again. The record's own lock guards these maps, and the queue is shared by all add-ons.
 */
#include "pelindor/store/BaseInstalledAddon.h"

#include <strings.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "pelindor/store/AddonCatalog.h"
#include "pelindor/store/BaseAddonsManager.h"
#include "pelindor/store/BaseStoreCatalog.h"
#include "pelindor/store/StorageFolders.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr std::string_view kArea = "pelindor.store";

// The storage folder and the registry live for the process: records are
// reached from worker threads until the end.
std::mutex& folderLock = *new std::mutex;
// Read and written only under folderLock.
std::string& storageFolder = *new std::string;
// Recursive, so that code reached on the same thread while a record is being loaded can call
// addonForKey again without blocking itself.
std::recursive_mutex& registryLock = *new std::recursive_mutex;
// Entries are added and not taken out, so a pointer handed out by addonForKey stays usable and
// each key has one shared record.
std::map<std::string, BaseInstalledAddon*>& registry = *new std::map<std::string, BaseInstalledAddon*>;

BaseString* localized(const char* key)
{
    // A key without a localized string is shown as its own text, so callers can format the result
    // without a check.
    auto* value = dynamic_cast<BaseString*>(localizedCString(key));
    return value ? value : baseString(key);
}

BaseString* stringMember(BaseDictionary* entry, const char* name)
{
    // A null entry, an absent member and a value of another type all give null. Callers can
    // therefore pass the result of a dynamic_cast straight in.
    return dynamic_cast<BaseString*>(entry ? entry->objectForCStringKey(name) : nullptr);
}

BaseDictionary* dictionaryMember(BaseDictionary* dictionary, BaseString* key)
{
    // As with stringMember, null arguments and values that are not dictionaries end up as null.
    return dynamic_cast<BaseDictionary*>(dictionary && key ? dictionary->objectForKey(key) : nullptr);
}

// Every path of an entry: the "paths-cluster" items, then "path".
BaseArray* pathsOfEntry(BaseDictionary* entry)
{
    // The result is a separate array, which lets refreshSizes remove paths from the entry's own
    // cluster while it walks this one.
    auto* paths = new (0) BaseArray();
    if (auto* cluster = dynamic_cast<BaseArray*>(entry->objectForCStringKey("paths-cluster")))
        paths->addObjectsFromArray(cluster);
    if (BaseString* path = stringMember(entry, "path"))
        paths->addObject(path);
    return paths;
}

bool sameHash(BaseString* a, BaseString* b)
{
    // Two absent hashes count as equal, one absent hash as different. Otherwise letter case is
    // ignored, so "AB12" equals "ab12" and does not show up as an update.
    if (!a || !b)
        return a == b;
    return ::strcasecmp(a->cString(), b->cString()) == 0;
}

int compareNames(BaseObject* a, BaseObject* b)
{
    BaseString* left = stringMember(dynamic_cast<BaseDictionary*>(a), "name");
    BaseString* right = stringMember(dynamic_cast<BaseDictionary*>(b), "name");
    // Entries without a name sort before named ones, and two nameless entries are equal, which
    // keeps the order consistent for the sort.
    if (!left || !right)
        return left ? 1 : (right ? -1 : 0);
    return left->compare(right);
}

void post(const char* name, BaseDictionary* data, BaseObject* sender)
{
    NotificationCenter::defaultCenter()->postNotification(baseString(name), data, sender, nullptr);
}

} // namespace

// ---- class operations -------------------------------------------------------

void BaseInstalledAddon::setStorageFolder(BaseString* folder)
{
    // Affects only paths computed afterwards; a record already in the registry keeps the path it
    // was given.
    std::lock_guard<std::mutex> guard(folderLock);
    storageFolder = folder ? std::string(folder->view()) : std::string();
}

BaseString* BaseInstalledAddon::recordPathForKey(BaseString* key)
{
    std::lock_guard<std::mutex> guard(folderLock);
    // %s takes the C string of the folder and %S the string object: folder "/data/store" and key
    // "a.b" give "/data/store/a.b.bir".
    return BaseString::stringWithFormat("%s/%S.bir", storageFolder.c_str(), key);
}

// Returns the one record of a key, or null when the key cannot serve as a file name, so callers
// must check the result.
BaseInstalledAddon* BaseInstalledAddon::addonForKey(BaseString* key)
{
    // The key names the record's file in the storage folder.
    if (!BaseStoreCatalog::isSafeFileComponent(key))
        return nullptr;
    // Held from the lookup to the insertion. If it were released in between, two threads could
    // each create a record for the same key and later overwrite each other's file.
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    auto found = registry.find(std::string(key->view()));
    if (found != registry.end())
        return found->second;
    // Collects the temporaries of loading. The record itself is made with plain new and stays with
    // the registry.
    BaseAutoreleasePool pool;
    auto* record = new BaseInstalledAddon(key);
    record->setPath(recordPathForKey(key));
    (void)record->load();  // a missing file is an empty record
    // Drops entries whose files have disappeared since the last run, and saves if that changed
    // anything, before the record becomes visible in the registry.
    record->refreshSizes(false);
    registry.emplace(std::string(key->view()), record);
    return record;
}

// Rebuilds the record from a parsed buffer instead of using the parsed tree, so only known members
// of the expected type get into content(). Both loadContent and convertLegacyRecords read through
// it. A root that is not a dictionary gives null; an entry that is not one is skipped.
BaseDictionary* BaseInstalledAddon::recordFromBuffer(BaseBuffer* buffer)
{
    auto* root = dynamic_cast<BaseDictionary*>(BaseObject::objectWithBuffer(buffer, nullptr));
    if (!root)
        return nullptr;
    auto* record = new (0) BaseDictionary();
    BaseTypedArray<BaseString>* keys = root->allKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        auto* resourceKey = static_cast<BaseString*>(keys->objectAtIndex(i));
        BaseDictionary* entry = dictionaryMember(root, resourceKey);
        if (!entry)
            continue;
        auto* kept = new (0) BaseDictionary();
        // These members are kept only as strings; a number under "size", for instance, is left
        // out. This is why updateResource and refreshSizes write their numbers as text.
        for (const char* name : {"name", "hash", "ts", "path", "size"})
            if (BaseString* value = stringMember(entry, name))
                kept->setObjectForCStringKey(value, name);
        if (auto* cluster = dynamic_cast<BaseArray*>(entry->objectForCStringKey("paths-cluster"))) {
            auto* paths = new (0) BaseArray();
            // Elements that are not strings are dropped here, so the cluster of a loaded entry
            // holds paths only.
            for (uint32_t p = 0; p < cluster->count(); ++p)
                if (auto* path = dynamic_cast<BaseString*>(cluster->objectAtIndex(p)))
                    paths->addObject(path);
            kept->setObjectForCStringKey(paths, "paths-cluster");
        }
        record->setObjectForKey(kept, resourceKey);
    }
    return record;
}

// Turns each property list in the folder into a record file in the storage folder.
// setStorageFolder must have run before, since recordPathForKey builds the targets.
bool BaseInstalledAddon::convertLegacyRecords(BaseString* folder)
{
    BaseAutoreleasePool pool;
    BaseArray* files = StoragePaths::filesAtPath(folder, "plist", 1, 0);
    for (uint32_t i = 0; files && i < files->count(); ++i) {
        // One pool per file, so the buffers and trees of a long list are freed as the loop goes
        // on.
        BaseAutoreleasePool filePool;
        auto* file = static_cast<BaseString*>(files->objectAtIndex(i));
        BaseString* key = file->lastPathComponent(0);
        BaseBuffer* bytes = BaseFile::readFileAtPath(file);
        BaseDictionary* record = bytes ? recordFromBuffer(bytes) : nullptr;
        if (!record) {
            Diagnostics::reportFormat(Diagnostics::Level::info, kArea, "Warning, unable to read file at path %s",
                                      file->cString());
        } else {
            BaseString* target = recordPathForKey(key);
            if (!record->writeToFile(target, BaseFormatJSON)) {
                Diagnostics::reportFormat(Diagnostics::Level::info, kArea, "Warning, unable to save file to path %s",
                                          target->cString());
            }
        }
        (void)BaseFile::removeItemAtPath(file, 0);
    }
    return true;
}

BaseArray* BaseInstalledAddon::recordKeys()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(folderLock);
        // Copied so that the lock is free again before the directory is read.
        folder = storageFolder;
    }
    auto* keys = new (0) BaseArray();
    BaseArray* files = StoragePaths::filesAtPath(baseString(folder.c_str()), ".bir", 0, 0);
    // Only the last extension is cut, so the dots inside a key survive: "a.b.bir" gives "a.b".
    for (uint32_t i = 0; files && i < files->count(); ++i)
        keys->addObject(static_cast<BaseString*>(files->objectAtIndex(i))->stringByDeletingPathExtension());
    return keys;
}

// Finds the add-on a resource belongs to: the longest recorded key that is followed by a dot in
// the resource key. With records "ch.quorvik.osm" and "ch.quorvik.osm.alps", the resource
// "ch.quorvik.osm.alps.n" goes to the second. Null means that no record matches.
BaseString* BaseInstalledAddon::addonKeyForResource(BaseString* resourceKey)
{
    if (!resourceKey)
        return nullptr;
    BaseString* best = nullptr;
    BaseArray* keys = recordKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        auto* candidate = static_cast<BaseString*>(keys->objectAtIndex(i));
        const std::string_view resource = resourceKey->view();
        // The size test comes first because the character after the prefix is read below. It also
        // means a resource key equal to an add-on key does not match. The dot keeps "alps" from
        // claiming "alpsx.n".
        if (resource.size() > candidate->length() && resource.substr(0, candidate->length()) == candidate->view() &&
            resource[candidate->length()] == '.' && (!best || candidate->length() > best->length()))
            best = candidate;
    }
    return best;
}

// ---- the record ---------------------------------------------------------------

BaseInstalledAddon::BaseInstalledAddon(BaseString* key)
    : key_(BaseString::stringWithString(key)), catalog_(new BaseDictionary()), updates_(new BaseDictionary()),
      missing_(new BaseDictionary())
{
    // The three dictionaries come from plain new and are already owned; the key comes from a
    // factory method and needs its own retain to match the release in the destructor.
    retain(key_);
}

BaseInstalledAddon::~BaseInstalledAddon()
{
    release(key_);
    release(catalog_);
    release(updates_);
    release(missing_);
    release(productDetails_);
}

const char* BaseInstalledAddon::className() const { return "BaseInstalledAddon"; }

bool BaseInstalledAddon::loadContent()
{
    // The file is read and parsed before the lock is taken, which then covers only the merge into
    // content(). A missing or unreadable file gives false and leaves content() untouched.
    BaseBuffer* bytes = path() ? BaseFile::readFileAtPath(path()) : nullptr;
    BaseDictionary* record = bytes ? recordFromBuffer(bytes) : nullptr;
    if (!record)
        return false;
    BaseCollectionLocker locker(this);
    content()->addEntriesFromDictionary(record);
    return true;
}

// Comparing again after a save is how a freshly updated resource leaves updates_, since
// updateResource does not touch that map itself.
void BaseInstalledAddon::didSave() { refreshUpdateState(); }

BaseString* BaseInstalledAddon::name()
{
    BaseCollectionLocker locker(this);
    // Until product details are loaded the key stands in for the name, and the install methods
    // then use the key as prefix of the download names.
    BaseString* product = stringMember(productDetails_, "name");
    return BaseString::stringWithString(product ? product : key_);
}

BaseString* BaseInstalledAddon::productTitle()
{
    BaseCollectionLocker locker(this);
    BaseString* product = stringMember(productDetails_, "name");
    return product ? BaseString::stringWithString(product) : localized("Error - product details not found");
}

BaseDictionary* BaseInstalledAddon::productDetails()
{
    BaseCollectionLocker locker(this);
    // Hands out a copy, because resetProductDetails and loadProductDetails release the original
    // under a lock the caller does not hold.
    return productDetails_ ? autorelease(productDetails_->copy(1)) : nullptr;
}

// Fetches the bundle and its files from the catalogue once; later calls return at once until
// resetProductDetails clears the details. Returns false without a catalogue, or when the catalogue
// has no details for the key.
bool BaseInstalledAddon::loadProductDetails()
{
    {
        BaseCollectionLocker locker(this);
        if (productDetails_)
            return true;
    }
    AddonCatalog* catalog = AddonCatalog::shared();
    if (!catalog)
        return false;
    // The catalogue calls block on the network: no lock is held meanwhile.
    BaseAutoreleasePool pool;
    BaseDictionary* details = catalog->bundleForKey(key_);
    BaseArray* files = catalog->filesForBundle(key_);
    {
        BaseCollectionLocker locker(this);
        // The details have to be retained before the local pool ends, or the member would point to
        // a freed object.
        setRetained(productDetails_, details);
        // Cleared even when the file list is null, so old resources do not remain beside new
        // details.
        catalog_->removeAllObjects();
        for (uint32_t i = 0; files && i < files->count(); ++i) {
            auto* resource = dynamic_cast<BaseDictionary*>(files->objectAtIndex(i));
            if (BaseString* resourceKey = stringMember(resource, "key"))
                catalog_->setObjectForKey(resource, resourceKey);
        }
    }
    // Sizes first: an entry whose files are gone leaves content() here, and the comparison that
    // follows then lists it as missing.
    refreshSizes(false);
    // Called explicitly because refreshSizes saves, and so reaches didSave, only when the record
    // is dirty.
    refreshUpdateState();
    BaseCollectionLocker locker(this);
    return productDetails_ != nullptr;
}

// Forces the next loadProductDetails to ask the catalogue again. Until then name() gives the key
// and resourceList() shows the installed entries. missing_ and updates_ keep their contents until
// refreshUpdateState runs.
void BaseInstalledAddon::resetProductDetails()
{
    BaseCollectionLocker locker(this);
    release(productDetails_);
    // Without this the destructor would release the same object twice, and loadProductDetails
    // would take the stale pointer for loaded details.
    productDetails_ = nullptr;
    catalog_->removeAllObjects();
}

BaseArray* BaseInstalledAddon::catalogResources()
{
    BaseCollectionLocker locker(this);
    BaseArray* resources = catalog_->allValues();
    resources->sortUsingComparator(compareNames);
    return resources;
}

BaseDictionary* BaseInstalledAddon::catalogResource(BaseString* resourceKey)
{
    BaseCollectionLocker locker(this);
    BaseDictionary* resource = dictionaryMember(catalog_, resourceKey);
    // The pair leaves the reference count balanced but delays one release to the end of the
    // current pool. The caller can go on using the resource after the lock is gone, even if
    // catalog_ drops it, as long as that pool lives.
    return resource ? retain(autorelease(resource)) : nullptr;
}

BaseDictionary* BaseInstalledAddon::missingResources()
{
    BaseCollectionLocker locker(this);
    return autorelease(missing_->copy(0));
}

uint32_t BaseInstalledAddon::updateCount()
{
    BaseCollectionLocker locker(this);
    return updates_->count();
}

uint32_t BaseInstalledAddon::missingCount()
{
    BaseCollectionLocker locker(this);
    return missing_->count();
}

// 0 is not installed, 1 update available, 2 installed. Updates are tested first, because a
// resource with an update is in content() as well. A null key gives 0.
int BaseInstalledAddon::resourceState(BaseString* resourceKey)
{
    BaseCollectionLocker locker(this);
    if (dictionaryMember(updates_, resourceKey))
        return 1;
    return dictionaryMember(content(), resourceKey) ? 2 : 0;
}

BaseString* BaseInstalledAddon::resourceStatusText(BaseString* resourceKey)
{
    // A running download takes precedence over the stored state, so an installed resource being
    // fetched again shows as in progress.
    if (resourceKey && downloadsInProgress()->objectForKey(resourceKey))
        return localized("Download in progress");
    // Indexed by resourceState(), so the order has to stay 0, 1, 2 as that method numbers them.
    static const char* const texts[] = {"Not installed", "Update available", "Installed"};
    return localized(texts[resourceState(resourceKey)]);
}

const char* BaseInstalledAddon::resourceStatusIcon(BaseString* resourceKey)
{
    if (resourceKey && downloadsInProgress()->objectForKey(resourceKey))
        return "ms_download.png";
    // Same index as the status texts: grey for 0, orange for 1, green for 2.
    static const char* const icons[] = {"st_gray.png", "st_orange.png", "st_green.png"};
    return icons[resourceState(resourceKey)];
}

const char* BaseInstalledAddon::statusIcon()
{
    // Downloads outrank updates, and updates outrank the installed state; summaryText() decides in
    // the same order.
    if (downloadsInProgress()->count())
        return "ms_download.png";
    if (updateCount())
        return "st_orange.png";
    return installedCount() == 0 ? "st_gray.png" : "st_green.png";
}

BaseString* BaseInstalledAddon::summaryText()
{
    // The first case that applies gives the text: downloads, then updates, then nothing installed.
    // One update gives "\n1 update available", three give "\n3 updates available". An add-on that
    // is installed and current gives an empty string, which statusText() appends without effect.
    const uint32_t queued = downloadsInProgress()->count();
    if (queued > 0)
        return BaseString::stringWithFormat("%S %i %S", localized("Downloading"), static_cast<int>(queued),
                                            localized(queued < 2 ? "item" : "items"));
    const uint32_t updates = updateCount();
    if (updates > 0)
        return BaseString::stringWithFormat("\n%i %S", static_cast<int>(updates),
                                            localized(updates < 2 ? "update available" : "updates available"));
    if (installedCount() != 0)
        return baseString("");
    return BaseString::stringWithFormat("\n%S", localized("Not installed"));
}

BaseString* BaseInstalledAddon::statusText()
{
    const uint64_t installed = installedCount();
    // The total is installed plus missing: 3 installed and 2 missing show as 3/5. Resources with
    // an update are already part of the installed number.
    BaseString* files = BaseString::stringWithFormat("%S %u/%u", localized("installed files"),
                                                     static_cast<unsigned>(installed),
                                                     static_cast<unsigned>(installed + missingCount()));
    return BaseString::stringWithFormat("%S, %S%S", files,
                                        BaseFile::formatByteSize(static_cast<long long>(totalSize())),
                                        summaryText());
}

// Picks this add-on's items out of the shared queue, keyed by resource key, so a resource queued
// twice counts once.
BaseDictionary* BaseInstalledAddon::downloadsInProgress()
{
    auto* downloads = new (0) BaseDictionary();
    BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
    const uint32_t count = queue->count();
    for (uint32_t i = 0; i < count; ++i) {
        RequestedItem* item = queue->itemAtIndex(i);
        // The key comes from the information dictionary attached to the item. An item without one
        // cannot be assigned to an add-on and is passed over.
        BaseString* itemKey = item ? stringMember(dynamic_cast<BaseDictionary*>(item->information()), "key") : nullptr;
        if (!itemKey)
            continue;
        const std::string_view resource = itemKey->view();
        // Matches the add-on key itself or anything below it after a dot. For
        // "ch.quorvik.osm.alps" the item "ch.quorvik.osm.alps.n" counts and "ch.quorvik.osm.alpsx"
        // does not.
        if (itemKey->isEqual(key_) || (resource.size() > key_->length() &&
                                       resource.substr(0, key_->length()) == key_->view() &&
                                       resource[key_->length()] == '.'))
            downloads->setObjectForKey(item, itemKey);
    }
    return downloads;
}

BaseArray* BaseInstalledAddon::resourceList()
{
    BaseCollectionLocker locker(this);
    // Without a loaded catalogue the list falls back to what is installed, so it still has rows
    // when the catalogue cannot be reached.
    BaseDictionary* source = catalog_->count() ? catalog_ : content();
    auto* rows = new (0) BaseArray();
    BaseTypedArray<BaseString>* keys = source->allKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        auto* resourceKey = static_cast<BaseString*>(keys->objectAtIndex(i));
        BaseDictionary* entry = dictionaryMember(source, resourceKey);
        if (!entry)
            continue;
        auto* row = new (0) BaseDictionary();
        row->setObjectForCStringKey(resourceKey, "key");
        BaseString* name = stringMember(entry, "name");
        // The name is decoded here, before sorting, so the rows are ordered by the text that is
        // shown. An absent name becomes an empty string.
        row->setObjectForCStringKey(name ? name->stringByRemovingPercentEscapes() : baseString(""), "name");
        BaseString* size = stringMember(entry, "size");
        row->setObjectForCStringKey(size ? size : baseString(""), "size");
        // Uses the numbers of resourceState(): 0 missing, 1 update, 2 for an entry in neither map.
        const int state = dictionaryMember(missing_, resourceKey) ? 0 : (dictionaryMember(updates_, resourceKey) ? 1 : 2);
        row->setIntForCStringKey(state, "state", 1);
        rows->addObject(row);
    }
    rows->sortUsingComparator(compareNames);
    return rows;
}

// ---- queueing -------------------------------------------------------------------

void BaseInstalledAddon::installMissingResources()
{
    BaseAutoreleasePool pool;
    BaseString* prefix = name();
    {
        BaseCollectionLocker locker(this);
        BaseArray* resources = missing_->allValues();
        for (uint32_t i = 0; i < resources->count(); ++i) {
            // The outer pool keeps the prefix alive for the whole loop; this one frees the
            // temporaries of each resource.
            BaseAutoreleasePool itemPool;
            BaseAddonsManager::sharedInstance()->enqueueResourceDownload(
                static_cast<BaseDictionary*>(resources->objectAtIndex(i)), prefix, true, key_);
        }
    }
    (void)BaseCurlDownloadQueue::sharedQueue()->save();
}

void BaseInstalledAddon::installUpdates()
{
    BaseAutoreleasePool pool;
    BaseString* prefix = name();
    BaseArray* resources = nullptr;
    {
        BaseCollectionLocker locker(this);
        // The array holds the resources by itself, so queueing can go on without the lock even if
        // refreshUpdateState empties updates_ meanwhile.
        resources = updates_->allValues();
    }
    for (uint32_t i = 0; i < resources->count(); ++i) {
        BaseAutoreleasePool itemPool;
        BaseAddonsManager::sharedInstance()->enqueueResourceDownload(
            static_cast<BaseDictionary*>(resources->objectAtIndex(i)), prefix, true, key_);
    }
    (void)BaseCurlDownloadQueue::sharedQueue()->save();
}

// Queues a single resource and does nothing for a key the catalogue does not list. The two bulk
// methods pass true and save the queue once after their loop; this one passes false and makes no
// save call of its own.
void BaseInstalledAddon::installResource(BaseString* resourceKey)
{
    BaseAutoreleasePool pool;
    if (BaseDictionary* resource = catalogResource(resourceKey))
        BaseAddonsManager::sharedInstance()->enqueueResourceDownload(resource, name(), false, key_);
}

// ---- installed resources ----------------------------------------------------------

int64_t BaseInstalledAddon::sizeAtPath(BaseString* storedPath)
{
    // Measures a stored path, which must not be null. The result is -1 when nothing is there;
    // callers test for size >= 0, so an empty file or folder still counts as present.
    BaseString* path = StoragePaths::rebaseToCurrentHome(storedPath);
    if (!path)
        path = storedPath;  // no home set, or stored elsewhere: taken as it is
    struct stat status {};
    if (::stat(path->cString(), &status) != 0)
        return -1;
    if (S_ISREG(status.st_mode))
        return status.st_size;
    // Something that is neither a file nor a folder exists but adds no bytes.
    if (!S_ISDIR(status.st_mode))
        return 0;
    int64_t bytes = 0;
    BaseArray* files = StoragePaths::filesAtPath(path, nullptr, 1, 0);
    for (uint32_t i = 0; files && i < files->count(); ++i) {
        struct stat entry {};
        // A file that disappears between the listing and this call is left out of the sum.
        if (::stat(static_cast<BaseString*>(files->objectAtIndex(i))->cString(), &entry) == 0)
            bytes += entry.st_size;
    }
    return bytes;
}

bool BaseInstalledAddon::updateResourceFromInformation(BaseDictionary* metadata, BaseArray* paths)
{
    // The checksum may come under either name; "hash" wins when both are present. Null metadata
    // leads to a null key, which updateResource answers with false.
    BaseString* hash = stringMember(metadata, "hash");
    return updateResource(stringMember(metadata, "key"), stringMember(metadata, "name"), paths,
                          hash ? hash : stringMember(metadata, "checksum"),
                          metadata ? metadata->doubleForCStringKey("timestamp", 0) : 0);
}

// Records a resource as installed, replacing an earlier entry of the same key. The result is false
// for a null key, when none of the paths exists on disk, or when saving fails.
bool BaseInstalledAddon::updateResource(BaseString* resourceKey, BaseString* name, BaseArray* paths,
                                        BaseString* hash, double timestamp)
{
    if (!resourceKey)
        return false;
    BaseAutoreleasePool pool;
    auto* entry = new (0) BaseDictionary();
    entry->setObjectForCStringKey(name ? name : baseString(""), "name");
    entry->setObjectForCStringKey(hash ? hash : baseString(""), "hash");
    // Kept as text because recordFromBuffer reads only strings back: 12.5 is stored as
    // "12.500000".
    entry->setObjectForCStringKey(BaseString::stringWithFormat("%f", timestamp), "ts");
    entry->setObjectForCStringKey(paths ? paths : new (0) BaseArray(), "paths-cluster");
    uint64_t existing = 0;
    uint64_t bytes = 0;
    for (uint32_t i = 0; paths && i < paths->count(); ++i) {
        auto* path = dynamic_cast<BaseString*>(paths->objectAtIndex(i));
        // An element that is not a string is treated like a missing file. The disk is read before
        // the lock is taken, so other threads do not wait for it.
        const int64_t size = path ? sizeAtPath(path) : -1;
        if (size >= 0) {
            ++existing;
            bytes += static_cast<uint64_t>(size);
        }
    }
    {
        BaseCollectionLocker locker(this);
        // A replacement leaves the totals as they were until the next
        // refresh of the sizes.
        const bool replacing = content()->objectForKey(resourceKey) != nullptr;
        content()->setObjectForKey(entry, resourceKey);
        missing_->removeObjectForKey(resourceKey);
        if (existing == 0)
            return false;
        if (!replacing) {
            installedCount_ += existing;
            totalSize_ += bytes;
        }
        setDirty(true);
    }
    // Saved after the lock has been released; didSave then compares the new hash with the
    // catalogue.
    return save();
}

// Deletes the files of a resource and its entry. With defer set, saving and recounting are left to
// the caller, which lets removeAllResources do both once for the whole list.
bool BaseInstalledAddon::removeResource(BaseString* resourceKey, bool defer)
{
    BaseAutoreleasePool pool;
    BaseDictionary* entry = nullptr;
    {
        BaseCollectionLocker locker(this);
        entry = dictionaryMember(content(), resourceKey);
        if (!entry)
            return false;
        // Keeps the entry alive after the lock is released, since its paths are still needed and
        // another thread could remove it from content().
        retain(autorelease(entry));
    }
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(key_, "key");
    data->setObjectForCStringKey(resourceKey, "resource-key");
    // Sent while the files still exist, so observers can let go of them first, and with no lock
    // held, so they can call back into the record.
    post(kWillRemoveResourcesNotification, data, this);
    BaseArray* paths = pathsOfEntry(entry);
    for (uint32_t i = 0; i < paths->count(); ++i) {
        auto* stored = dynamic_cast<BaseString*>(paths->objectAtIndex(i));
        // Without a rebased path the stored one is used as it is, the same fallback as in
        // sizeAtPath.
        BaseString* path = stored ? StoragePaths::rebaseToCurrentHome(stored) : nullptr;
        (void)StorageFolders::removeInside(path ? std::string(path->view())
                                                : std::string(stored ? stored->view() : std::string_view()));
    }
    {
        BaseCollectionLocker locker(this);
        content()->removeObjectForKey(resourceKey);
        setDirty(true);
    }
    post(kDidRemoveResourcesNotification, data, this);
    {
        BaseCollectionLocker locker(this);
        // Updates the derived maps by hand, because a deferred removal has no save that would
        // trigger the comparison. A resource the catalogue still lists becomes missing and can be
        // installed again.
        updates_->removeObjectForKey(resourceKey);
        if (BaseDictionary* resource = dictionaryMember(catalog_, resourceKey))
            missing_->setObjectForKey(resource, resourceKey);
    }
    if (defer)
        return true;
    if (!save())
        return false;
    refreshSizes(false);
    return true;
}

bool BaseInstalledAddon::removeAllResources()
{
    BaseArray* keys = nullptr;
    {
        BaseCollectionLocker locker(this);
        // Works on a separate key list, because removeResource changes content() during the loop.
        // The retain holds the list until the matching release below.
        keys = retain(content()->allKeys());
    }
    for (uint32_t i = 0; i < keys->count(); ++i) {
        BaseAutoreleasePool pool;
        (void)removeResource(static_cast<BaseString*>(keys->objectAtIndex(i)), true);
    }
    release(keys);
    (void)save();
    // Recounts what is left after the deferred removals, so the test below sees real numbers
    // rather than the old totals.
    refreshSizes(false);
    if (installedCount() != 0 || totalSize() != 0) {
        Diagnostics::report(Diagnostics::Level::info, kArea, "Warning, possible remaining data after removal");
    }
    installedCount_ = 0;
    totalSize_ = 0;
    return true;
}

// Brings the record in line with the disk: drops vanished paths and entries, then sets count and
// total anew. With noSave set, changes only leave the record dirty for a later save.
void BaseInstalledAddon::refreshSizes(bool noSave)
{
    BaseAutoreleasePool pool;
    bool changed = false;
    {
        BaseCollectionLocker locker(this);
        uint64_t count = 0;
        uint64_t total = 0;
        // allKeys gives a separate list, so entries can be removed from content() inside the loop.
        BaseTypedArray<BaseString>* keys = content()->allKeys();
        for (uint32_t i = 0; i < keys->count(); ++i) {
            auto* resourceKey = static_cast<BaseString*>(keys->objectAtIndex(i));
            BaseDictionary* entry = dictionaryMember(content(), resourceKey);
            if (!entry) {
                content()->removeObjectForKey(resourceKey);
                changed = true;
                continue;
            }
            auto* cluster = dynamic_cast<BaseArray*>(entry->objectForCStringKey("paths-cluster"));
            BaseArray* paths = pathsOfEntry(entry);
            uint64_t bytes = 0;
            bool found = false;
            for (uint32_t p = 0; p < paths->count(); ++p) {
                auto* path = dynamic_cast<BaseString*>(paths->objectAtIndex(p));
                const int64_t size = path ? sizeAtPath(path) : -1;
                if (size >= 0) {
                    bytes += static_cast<uint64_t>(size);
                    found = true;
                    continue;
                }
                // A vanished path is removed wherever the entry holds it, in the cluster or as the
                // single "path".
                if (cluster && path)
                    cluster->removeObject(path);
                BaseString* single = stringMember(entry, "path");
                if (path && single && path->isEqual(single))
                    entry->removeObjectForCStringKey("path");
                changed = true;
            }
            // Only an entry without one remaining file is dropped. If one of three paths is gone,
            // the entry stays with the bytes of the other two.
            if (!found) {
                content()->removeObjectForKey(resourceKey);
                changed = true;
                continue;
            }
            ++count;
            // Written as text like the timestamp: 1536 bytes become "1536.000000". A new size
            // alone does not mark the record as changed.
            entry->setObjectForCStringKey(BaseString::stringWithFormat("%f", static_cast<double>(bytes)), "size");
            total += bytes;
        }
        installedCount_ = count;
        totalSize_ = total;
        if (changed)
            setDirty(true);
    }
    // The dirty flag may also stem from an earlier change that was not saved yet, so this can
    // write even when nothing changed here. The lock has been released by then.
    if (!noSave && isDirty())
        (void)save();
}

int BaseInstalledAddon::overallState()
{
    // Takes no lock itself; refreshUpdateState calls it with the record locked. Updates outrank
    // the installed state, as in resourceState().
    if (updates_->count())
        return 1;
    return installedCount() != 0 ? 2 : 0;
}

void BaseInstalledAddon::refreshUpdateState()
{
    int before = 0;
    int after = 0;
    {
        BaseCollectionLocker locker(this);
        // Must be read before the maps are emptied, or an existing update would look like a new
        // one.
        before = overallState();
        updates_->removeAllObjects();
        missing_->removeAllObjects();
        BaseTypedArray<BaseString>* keys = catalog_->allKeys();
        for (uint32_t i = 0; i < keys->count(); ++i) {
            auto* resourceKey = static_cast<BaseString*>(keys->objectAtIndex(i));
            BaseDictionary* resource = dictionaryMember(catalog_, resourceKey);
            BaseDictionary* installed = dictionaryMember(content(), resourceKey);
            // Not installed means missing; installed with another hash means an update. A resource
            // with equal hashes lands in neither map, and an empty catalogue leaves both maps
            // empty.
            if (!installed)
                missing_->setObjectForKey(resource, resourceKey);
            else if (!sameHash(stringMember(installed, "hash"), stringMember(resource, "hash")))
                updates_->setObjectForKey(resource, resourceKey);
        }
        after = overallState();
    }
    // Observers hear only of a change in the overall state. Going from one update to two keeps it
    // at 1 and posts nothing. installedCount_ is not changed in this method, so a difference comes
    // from updates_.
    if (before == after)
        return;
    BaseAutoreleasePool pool;
    Diagnostics::reportFormat(Diagnostics::Level::info, kArea, "Our addon has now the state %s",
                              summaryText()->cString());
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(key_, "key");
    post(kDidUpdateResourcesNotification, data, this);
}
