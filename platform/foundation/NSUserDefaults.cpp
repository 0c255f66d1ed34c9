/*
 * Keeps settings in a dictionary that mirrors a property-list file. Reading happens once, in the
 * constructor; setObject and removeObjectForKey both end in change, which compares, updates,
 * writes the whole file and then notifies. One mutex guards the dictionary and the unsaved flag,
 * and writeFile expects its caller to hold it. The flag is raised before a write and lowered only
 * when the write succeeds, so synchronize can try again.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <cerrno>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DamagedFiles.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

// Settings may hold passwords, even enciphered: the file is its owner's only.
constexpr mode_t kFilePermissions = 0600;

std::string standardFilePath()
{
    Ref<NSString> identifier = NSBundle::mainBundle()->bundleIdentifier();
    // Without a bundle identifier, the program's own short name names the file.
    std::string name = identifier ? identifier->text() : std::string(program_invocation_short_name);
    return DeviceHome::preferencesPath() + "/" + name + ".plist";
}

// A private copy of a property-list value, or nil when it is none.
Ref<NSObject> propertyListCopy(const NSObject* value)
{
    // Writing the value out and parsing it back yields a deep copy, so later changes to the
    // caller's object do not reach the settings. A value that cannot be written gives no data, and
    // that doubles as the type check.
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(value, nullptr);
    return data ? NSPropertyListSerialization::propertyListWithData(data.get(), nullptr) : nullptr;
}

Ref<NSMutableDictionary> readSettings(const std::string& path)
{
    Ref<NSError> error;
    Ref<NSData> data = NSData::dataWithContentsOfFile(path, &error);
    if (!data) {
        // A missing file is the normal state before the first change and is not logged; other read
        // errors are. Both start with empty settings.
        if (error && error->code() != ENOENT)
            NSLog("The settings in %s cannot be read: %@", path.c_str(), error);
        return NSMutableDictionary::dictionaryWithCapacity(16);
    }
    Ref<NSObject> content = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    if (auto* settings = dynamic_cast<NSMutableDictionary*>(content.get()))
        return Ref<NSMutableDictionary>(settings);
    // Kept aside rather than overwritten by the next change.
    (void)DamagedFiles::setAside(path, "settings", Diagnostics::kPlatformLogArea);
    return NSMutableDictionary::dictionaryWithCapacity(16);
}

}  // namespace

// values_ is read from path_ and not from the parameter, which has been moved from by then; path_
// is declared first and so is ready.
NSUserDefaults::NSUserDefaults(std::string path) : path_(std::move(path)), values_(readSettings(path_)) {}

Ref<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    static std::mutex sharedLock;
    static Ref<NSUserDefaults> shared;
    std::string path = standardFilePath();
    std::lock_guard lock(sharedLock);
    // The path is worked out on each call, so a changed home is noticed here. Callers holding the
    // earlier instance keep it, with its own file.
    if (!shared || shared->path_ != path)
        shared = defaultsWithFile(path);
    return shared;
}

Ref<NSUserDefaults> NSUserDefaults::defaultsWithFile(const std::string& path)
{
    return Ref<NSUserDefaults>(new NSUserDefaults(path));
}

Ref<NSDictionary> NSUserDefaults::dictionaryRepresentation()
{
    std::lock_guard lock(lock_);
    Ref<NSObject> copy = propertyListCopy(values_.get());
    return Ref<NSDictionary>(dynamic_cast<NSDictionary*>(copy.get()));
}

Ref<NSObject> NSUserDefaults::objectForKey(const NSString* key)
{
    if (!key)
        return nullptr;
    // The returned reference is made before the lock is released, so a change on another thread
    // cannot free the object in between.
    std::lock_guard lock(lock_);
    return values_->objectForKey(key);
}

bool NSUserDefaults::boolForKey(const std::string& key)
{
    Ref<NSObject> value = objectForKey(NSString::stringWithUTF8String(key.c_str()).get());
    const auto* number = dynamic_cast<const NSNumber*>(value.get());
    return number && number->boolValue();
}

void NSUserDefaults::setObject(Ref<NSObject> value, Ref<NSString> key)
{
    if (!key)
        return;
    if (!value) {
        change(nullptr, key.get());
        return;
    }
    // Copied before change takes the lock, so the lock is not held while the caller's value is
    // converted.
    Ref<NSObject> copy = propertyListCopy(value.get());
    if (!copy) {
        NSLog("Attempt to set a non-property-list object %@ as a setting for key %@", value, key);
        return;
    }
    change(std::move(copy), key.get());
}

void NSUserDefaults::removeObjectForKey(const NSString* key)
{
    if (key)
        change(nullptr, key);
}

void NSUserDefaults::change(Ref<NSObject> value, const NSString* key)
{
    {
        std::lock_guard lock(lock_);
        // Keys are stored as strings of their own, never as the caller's object.
        Ref<NSString> name = NSString::stringWithBytes(key->text().data(), key->text().size());
        Ref<NSObject> old = values_->objectForKey(name.get());
        // Setting what is there already is no change: nothing to write or tell.
        if (value ? old && old->isEqual(value.get()) : !old)
            return;
        if (value)
            values_->setObject(std::move(value), name);
        else
            values_->removeObjectForKey(name.get());
        // Must precede the write, which clears the flag when it succeeds.
        unsaved_ = true;
        // A failure is logged and leaves the change unsaved, for synchronize.
        (void)writeFile();
    }
    // Outside the block on purpose: std::mutex is not recursive, so an observer that reads a
    // setting would deadlock if the lock were still held.
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(NSUserDefaultsDidChangeNotification), Ref<NSObject>(this), nullptr);
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard lock(lock_);
    // With nothing unsaved the file is not touched and the answer is true.
    return !unsaved_ || writeFile();
}

bool NSUserDefaults::writeFile()
{
    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(values_.get(), &error);
    std::size_t slash = path_.rfind('/');
    // A folder that cannot be made fails the write below.
    if (slash != std::string::npos && slash > 0)
        (void)NSFileManager::createFolder(path_.substr(0, slash), nullptr);
    // If the settings could not be serialised, data is null, the write is skipped, and the log
    // line below shows the error from that step.
    if (data && data->writeToFile(path_, kFilePermissions, &error)) {
        unsaved_ = false;
        return true;
    }
    NSLog("The settings cannot be written to %s: %@", path_.c_str(), error);
    return false;
}
