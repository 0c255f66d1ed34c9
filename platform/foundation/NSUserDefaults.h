#pragma once

#include <mutex>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

inline constexpr char NSUserDefaultsDidChangeNotification[] = "NSUserDefaultsDidChangeNotification";

// The application's settings: property-list values by key, kept in an XML
// property list readable only by its owner, "Library/Preferences/<bundle
// identifier>.plist" in the device home. Every change (a set of an equal
// value is none) is written to the file at once (a new file renamed into
// place) and then announced with
// NSUserDefaultsDidChangeNotification, posted with the defaults as object on
// the changing thread, after the defaults' lock is released, so an observer
// may read and change them. Thread-safe.
class NSUserDefaults : public NSObject {
public:
    // The defaults of the current device home, read from its file when first
    // asked for; a new instance once the home (or the bundle identifier)
    // has changed.
    static Ref<NSUserDefaults> standardUserDefaults();
    // Defaults kept in the given file, read from it now. A file that is no
    // property list of settings is kept aside (DamagedFiles) and the
    // defaults start empty.
    static Ref<NSUserDefaults> defaultsWithFile(const std::string& path);

    // Every key with its value (a copy).
    Ref<NSDictionary> dictionaryRepresentation();
    Ref<NSObject> objectForKey(const NSString* key);
    // A switch's state: the truth of a number; NO for anything else or nothing.
    bool boolForKey(const std::string& key);
    // Stores a copy of the value; nil removes the key. A value that cannot be
    // in a property list is refused with a line in the log.
    void setObject(Ref<NSObject> value, Ref<NSString> key);
    void removeObjectForKey(const NSString* key);
    // Writes the settings when a change has not reached the file yet. True
    // when the file holds every change.
    bool synchronize();

    const std::string& filePath() const noexcept { return path_; }

private:
    explicit NSUserDefaults(std::string path);

    // Stores or removes under the lock, writes the file, then posts.
    void change(Ref<NSObject> value, const NSString* key);
    // Under lock_.
    [[nodiscard]] bool writeFile();

    const std::string path_;
    std::mutex lock_;
    Ref<NSMutableDictionary> values_;
    bool unsaved_ = false;
};
