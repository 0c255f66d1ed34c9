#pragma once

#include <mutex>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// The application's bundle: its resources folder and the information
// dictionary "Info.plist" in it. The folder is, in this order: the one given
// to setResourcePath, the environment variable PELINDOR_RESOURCES, or the
// project's "resources/" folder. Thread-safe.
class NSBundle : public NSObject {
public:
    static NSBundle* mainBundle();

    Ref<NSString> resourcePath();
    // The file of that name in the resources folder or else among the
    // pictures the build draws (the build's "resources" folder); empty when
    // neither has it. A name with a "/" is never looked up.
    std::string pathForResource(const std::string& fileName);
    // A value of "Info.plist" (read again after the folder changes); nil when
    // the file or the key is missing.
    Ref<NSObject> objectForInfoDictionaryKey(const char* key);
    // "CFBundleIdentifier".
    Ref<NSString> bundleIdentifier();

    // An empty path goes back to the environment variable or the default.
    static void setResourcePath(const std::string& path);

private:
    NSBundle() = default;

    // The folder, and the information dictionary read from it (under lock_).
    std::string currentFolder();

    std::mutex lock_;
    std::string infoFolder_;
    Ref<NSDictionary> info_;
};
