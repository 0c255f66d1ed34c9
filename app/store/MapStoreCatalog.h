// MapStoreCatalog, the platform layer's catalogue object: the catalogue's
// calls answered with platform values (mutable copies of normalised items),
// the installed-resources records ("Installed resources/<bundle>.plist": per
// resource key its "hash", "name" and "path" or "paths-cluster"), and the
// small services the store's lists use (a resource's bundle, sizes as text,
// date tags). The catalogue calls block the calling thread for the transfer;
// records are read and written whole at each registration, by the one
// installing thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class BaseStoreCatalog;

class MapStoreCatalog : public NSObject {
public:
    // The one catalogue object, made on first use and never released.
    static MapStoreCatalog* sharedController();
    // The installed-resources folder of the shared object.
    static Ref<NSString> installedResourcesPath();

    // A catalogue object asking `catalog` (retained) and keeping its records
    // in `recordsFolder`; the shared one resolves its folder under the
    // storage paths ("Installed resources", private when the platform can
    // keep it out of backups) and asks the configured host.
    MapStoreCatalog(BaseStoreCatalog* catalog, Ref<NSString> recordsFolder);
    ~MapStoreCatalog() override;

    const Ref<NSString>& recordsFolder() const noexcept { return recordsFolder_; }

    // ---- the catalogue's calls (blocking) -------------------------------------
    // One bundle item, or nil.
    Ref<NSMutableDictionary> getBundleForKey(const NSString* bundleKey);
    // The bundles that hold the resource, or nil.
    Ref<NSArray> getBundlesForResource(const NSString* resourceKey);
    // The resources of the bundle up to the date's UTC day (nil: the newest);
    // an empty array when nothing came.
    Ref<NSArray> getFilesForBundle(const NSString* bundleKey, const NSDate* untilDate);

    // ---- installed-resources records -------------------------------------------
    // The key of the first bundle of getBundlesForResource whose key begins
    // the resource key; nil when none does or the call failed.
    Ref<NSString> bundleForResource(const NSString* resourceKey);
    // Records an installed resource in its bundle's record: "hash", "name",
    // and "path" for one installation path or "paths-cluster" for more,
    // replacing an earlier entry of the key; written atomically. NO, with
    // nothing written, when the bundle is not found or its key cannot name a
    // file, or the record could not be written.
    bool registerResource(const NSString* resourceKey, const NSString* hash, const NSArray* installationPaths,
                          const NSString* name);
    // The record file of a bundle: the folder + "<bundle key>.plist".
    std::string recordPathForBundle(const NSString* bundleKey) const;

    // ---- texts and numbers -----------------------------------------------------
    // "%@ (%@)": the item's "name" without percent escapes and extension, and
    // its size as text.
    static Ref<NSString> nameSizeDescriptionForResource(const NSDictionary* resource);
    // The item's "size" text read as a 64-bit number (no digits: 0).
    static long long sizeFromResource(const NSDictionary* resource);
    // "%.01f %@" in 1024-based KB below 1 MiB, MB below 1 GiB, else GB.
    static Ref<NSString> humanReadableFileSize(uint64_t bytes);
    static Ref<NSString> humanReadableFileSizeFromNumber(const NSNumber* bytes);
    // "%i-%02i-%02i" of the UTC day; nil: 4001-01-01.
    static Ref<NSString> dateTagForDate(const NSDate* date);
    // "year-month-day": 23:59:00 UTC of that day; another text: the distant
    // past; nil: nil.
    static Ref<NSDate> dateForDateTag(const NSString* tag);

private:
    BaseStoreCatalog* catalog_;
    const Ref<NSString> recordsFolder_;
};
