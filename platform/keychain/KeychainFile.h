#pragma once

#include <string>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/Ref.h"
#include "platform/keychain/SecItem.h"

// Where the keychain keeps its items: an XML property list (an array of
// attribute dictionaries) readable only by its owner. Like the device's
// keychain it lies outside the application's home, so its items outlive a
// reinstallation. The file is, in this order: the one given to setPath, the
// environment variable PELINDOR_KEYCHAIN, or "keychain.plist" in the user's
// data folder (beside the default device home).
class KeychainFile {
public:
    static std::string path();
    // An empty path goes back to the environment variable or the default.
    static void setPath(const std::string& path);

    // The stored items (empty when there is no file yet); errSecIO when the
    // file cannot be read, errSecDecode when it is not a list of items.
    static OSStatus load(Ref<NSMutableArray>& items);
    // Replaces the file with the items (mode 0600, renamed into place).
    static OSStatus save(const NSArray* items);
};
