/*
 * Answers catalogue questions with platform values and keeps the installed-resources records. The
 * catalogue calls turn the key into a base string, ask catalog_ and convert the answer before
 * their own autorelease pool closes. Registration builds on them: the resource key leads to a
 * bundle, the bundle key to a plist path, and the plist is read, changed by one entry and written
 * back whole. The text, size and date-tag helpers are static and use none of that state.
 */
#include "app/store/MapStoreCatalog.h"

#include <cstdio>
#include <string>
#include <utility>

#include "pelindor/store/BaseStoreCatalog.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSScanner.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

constexpr char kInstalledResourcesFolder[] = "Installed resources";

// Null for a null dictionary, a missing key or a value that is not a string. The pointer is
// borrowed from the dictionary and must not outlive it.
NSString* stringIn(const NSDictionary* dictionary, const char* key)
{
    return dictionary ? dynamic_cast<NSString*>(dictionary->objectForKey(nsString(key).get()).get()) : nullptr;
}

// The folder of the records, resolved for the shared object: moved out of the
// caches into the private area when the platform can keep it out of backups.
Ref<NSString> resolveInstalledResourcesPath()
{
    Ref<NSString> name = NSString::stringWithUTF8String(kInstalledResourcesFolder);
    Ref<NSString> cached = StoragePathsObjc::cachedFolderNamed(name.get());
    // The availability test comes first, so nothing is migrated where the attribute is missing. If
    // the migration fails, the caches folder is the answer.
    if (StoragePathsObjc::noBackupAttributeAvailable() &&
        StoragePathsObjc::migrateFromCachedToPrivatePersistent(name.get()))
        return StoragePathsObjc::privatePersistentFolderNamed(name.get());
    return cached;
}

}  // namespace

MapStoreCatalog* MapStoreCatalog::sharedController()
{
    // A function-local static is set up once, even with concurrent first calls, so a later change
    // of the device home does not move the folder.
    static MapStoreCatalog* const shared = [] {
        BaseAutoreleasePool pool;
        Ref<NSString> folder = resolveInstalledResourcesPath();
        auto* catalog = new BaseStoreCatalog(nullptr, nullptr, true);
        auto* controller = new MapStoreCatalog(catalog, std::move(folder));
        // The constructor has retained the catalogue, so this drops the creating reference and
        // leaves the one the destructor releases.
        BaseObject::release(catalog);
        return controller;
    }();
    return shared;
}

Ref<NSString> MapStoreCatalog::installedResourcesPath()
{
    return sharedController()->recordsFolder();
}

MapStoreCatalog::MapStoreCatalog(BaseStoreCatalog* catalog, Ref<NSString> recordsFolder)
    : catalog_(BaseObject::retain(catalog)), recordsFolder_(std::move(recordsFolder))
{
}

MapStoreCatalog::~MapStoreCatalog()
{
    BaseObject::release(catalog_);
}

Ref<NSMutableDictionary> MapStoreCatalog::getBundleForKey(const NSString* bundleKey)
{
    BaseAutoreleasePool pool;
    BaseDictionary* item = catalog_->getBundleForKey(BaseStringBridge::fromNSString(bundleKey));
    return item ? nsDictionaryFromBaseDictionary(item) : nullptr;
}

Ref<NSArray> MapStoreCatalog::getBundlesForResource(const NSString* resourceKey)
{
    BaseAutoreleasePool pool;
    BaseArray* items = catalog_->getBundlesForResource(BaseStringBridge::fromNSString(resourceKey));
    return items ? Ref<NSArray>(nsArrayFromBaseArray(items)) : nullptr;
}

Ref<NSArray> MapStoreCatalog::getFilesForBundle(const NSString* bundleKey, const NSDate* untilDate)
{
    BaseAutoreleasePool pool;
    BaseArray* items = catalog_->getFilesForBundle(BaseStringBridge::fromNSString(bundleKey),
                                                   untilDate ? baseDateFromNSDate(untilDate) : nullptr);
    // A null answer becomes an empty array here, unlike in the two calls above, so callers can
    // read the count without a null test.
    return items ? Ref<NSArray>(nsArrayFromBaseArray(items)) : Ref<NSArray>(NSMutableArray::arrayWithCapacity(0));
}

Ref<NSString> MapStoreCatalog::bundleForResource(const NSString* resourceKey)
{
    if (!resourceKey)
        return nullptr;
    Ref<NSArray> bundles = getBundlesForResource(resourceKey);
    // The null test makes a failed call skip the loop. The order of the answer decides, not the
    // longest match.
    for (std::size_t i = 0; bundles && i < bundles->count(); ++i) {
        NSString* key = stringIn(dynamic_cast<NSDictionary*>(bundles->objectAtIndex(i).get()), "key");
        if (key && resourceKey->hasPrefix(key->UTF8String()))
            return Ref<NSString>(key);
    }
    return nullptr;
}

std::string MapStoreCatalog::recordPathForBundle(const NSString* bundleKey) const
{
    return recordsFolder_->text() + "/" + (bundleKey ? bundleKey->text() : std::string()) + ".plist";
}

bool MapStoreCatalog::registerResource(const NSString* resourceKey, const NSString* hash,
                                       const NSArray* installationPaths, const NSString* name)
{
    Ref<NSString> bundle = bundleForResource(resourceKey);
    {
        BaseAutoreleasePool pool;
        // The bundle key names the record file: it must stay one plain name.
        if (!bundle || !BaseStoreCatalog::isSafeFileComponent(BaseStringBridge::fromNSString(bundle.get()))) {
            NSLog("No bundle found for the resource %@, it is not recorded", resourceKey);
            return false;
        }
    }
    const std::string path = recordPathForBundle(bundle.get());
    Ref<NSMutableDictionary> record;
    // A file that is absent or holds no dictionary leaves the record null, and a new one is
    // started below. Otherwise the entries of the bundle's other resources are carried over.
    if (Ref<NSData> data = NSData::dataWithContentsOfFile(path, nullptr)) {
        Ref<NSObject> read = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
        if (auto* dictionary = dynamic_cast<NSDictionary*>(read.get()))
            record = NSMutableDictionary::dictionaryWithDictionary(dictionary);
    }
    if (!record)
        record = NSMutableDictionary::dictionaryWithCapacity(1);

    // The entry starts empty instead of editing the earlier one, so a resource that went from two
    // paths to one does not keep its old "paths-cluster".
    Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(3);
    if (hash)
        entry->setObject(Ref<NSObject>(const_cast<NSString*>(hash)), nsString("hash"));
    if (name)
        entry->setObject(Ref<NSObject>(const_cast<NSString*>(name)), nsString("name"));
    const std::size_t count = installationPaths ? installationPaths->count() : 0;
    if (count == 1)
        entry->setObject(installationPaths->objectAtIndex(0), nsString("path"));
    else if (count > 1)
        entry->setObject(Ref<NSObject>(const_cast<NSArray*>(installationPaths)), nsString("paths-cluster"));
    record->setObject(entry, Ref<NSObject>(const_cast<NSString*>(resourceKey)));

    // The bytes are complete before the file is touched, so a failed conversion leaves the earlier
    // record as it was.
    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(record.get(), &error);
    if (!data || !data->writeToFile(path, 0644, &error)) {
        NSLog("Unable to write the installed resources of %@ at %s", bundle, path.c_str());
        return false;
    }
    return true;
}

Ref<NSString> MapStoreCatalog::nameSizeDescriptionForResource(const NSDictionary* resource)
{
    std::string name;
    if (NSString* escaped = stringIn(resource, "name")) {
        BaseAutoreleasePool pool;
        // Unescaping comes before the search for the dot and the slash, as either may be escaped.
        // A null result falls back to the escaped text. The name is copied into a std::string
        // because the pool ends with this block.
        BaseString* plain = BaseStringBridge::fromNSString(escaped)->stringByRemovingPercentEscapes();
        name = plain ? std::string(plain->view()) : escaped->text();
        // Only the last extension goes: "Alps.v2.epk" gives "Alps.v2". A leading dot is kept, and
        // a dot before a later slash belongs to a folder, so "a.b/c" stays whole.
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0 && name.find('/', dot) == std::string::npos)
            name.erase(dot);
    }
    return nsString(name + " (" + humanReadableFileSize(static_cast<uint64_t>(sizeFromResource(resource)))->text() + ")");
}

long long MapStoreCatalog::sizeFromResource(const NSDictionary* resource)
{
    long long size = 0;
    NSScanner::scannerWithString(stringIn(resource, "size"))->scanLongLong(&size);
    return size;
}

Ref<NSString> MapStoreCatalog::humanReadableFileSize(uint64_t bytes)
{
    double value = 0;
    const char* unit = "KB";
    // The unit is picked from the byte count before rounding, so 1048575 shows as "1024.0 KB" and
    // not as "1.0 MB".
    if (bytes < 1048576ULL) {
        value = static_cast<double>(bytes) / 1024.0;
    } else if (bytes < 1073741824ULL) {
        value = static_cast<double>(bytes >> 10) / 1024.0;
        unit = "MB";
    } else {
        // The shift drops what is below a whole megabyte: 1610612736 + 1048575 bytes become 1536,
        // shown as "1.5 GB".
        value = static_cast<double>(bytes >> 20) / 1024.0;
        unit = "GB";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.01f %s", value, unit);
    return NSString::stringWithUTF8String(buffer);
}

Ref<NSString> MapStoreCatalog::humanReadableFileSizeFromNumber(const NSNumber* bytes)
{
    return humanReadableFileSize(bytes ? static_cast<uint64_t>(bytes->longLongValue()) : 0);
}

Ref<NSString> MapStoreCatalog::dateTagForDate(const NSDate* date)
{
    BaseAutoreleasePool pool;
    return nsStringFromBaseString(BaseStoreCatalog::dateTag(date ? baseDateFromNSDate(date) : nullptr), false);
}

Ref<NSDate> MapStoreCatalog::dateForDateTag(const NSString* tag)
{
    if (!tag)
        return nullptr;
    const std::string& value = tag->text();
    const std::size_t first = value.find('-');
    // Without a first dash the second search is skipped. Exactly two dashes are accepted, so
    // "2013-04" and "2013-04-07-1" both end as the distant past.
    const std::size_t second = first == std::string::npos ? first : value.find('-', first + 1);
    if (second == std::string::npos || value.find('-', second + 1) != std::string::npos)
        return NSDate::dateWithTimeIntervalSince1970(BaseDate::kDistantPastSeconds);
    // Each part read as an integer: its leading number, 0 without one.
    auto part = [&value](std::size_t from, std::size_t to) {
        long long number = 0;
        NSScanner::scannerWithString(nsString(value.substr(from, to - from)).get())->scanLongLong(&number);
        return number;
    };
    // The parts are not checked against the calendar: 2012-02-30 carries over to 1 March. Padding
    // does not matter, so "2013-4-7" equals "2013-04-07".
    CivilTime day;
    day.year = static_cast<long>(part(0, first));
    day.month = static_cast<int>(part(first + 1, second));
    day.day = static_cast<int>(part(second + 1, value.size()));
    day.hour = 23;
    day.minute = 59;
    return NSDate::dateWithTimeIntervalSince1970(day.secondsSince1970(0));
}
