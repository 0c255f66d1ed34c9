#pragma once

#include <string>

// The simulated device's home folder: the application's own folder, laid out
// as the device lays it out: "Documents/" (what file sharing shows),
// "Library/" with "Caches/" and "Preferences/", and "tmp/".
//
// The home is, in this order: the folder given to setPath, the environment
// variable PELINDOR_HOME, or "device" in the user's data folder. The layout
// is created the first time a home is used, so a test sets a temporary home
// and finds the folders there. Paths have no trailing "/". Thread-safe.
class DeviceHome {
public:
    static std::string path();
    // An empty path goes back to the environment variable or the default.
    static void setPath(const std::string& path);

    static std::string documentsPath();
    static std::string libraryPath();
    static std::string cachesPath();
    static std::string preferencesPath();
    static std::string temporaryPath();

    // "pelindor" in $XDG_DATA_HOME, else in ~/.local/share: the default home
    // lies in it, and the keychain beside the home, outside the
    // application's folders.
    static std::string userDataFolder();
};
