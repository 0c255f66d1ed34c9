#include "platform/foundation/DeviceHome.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/NSFileManager.h"

namespace {

std::mutex homeLock;
std::string configuredHome;  // set with setPath
std::string laidOutHome;     // the home whose folders were last created

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void layOut(const std::string& home)
{
    // A home that cannot be laid out shows itself in the calls that use it.
    for (const char* folder : {"/Documents", "/Library/Caches", "/Library/Preferences", "/tmp"})
        (void)NSFileManager::createFolder(home + folder, nullptr);
}

}  // namespace

std::string DeviceHome::path()
{
    std::lock_guard lock(homeLock);
    std::string home = configuredHome;
    if (home.empty())
        home = environmentValue("PELINDOR_HOME");
    if (home.empty())
        home = userDataFolder() + "/device";
    home = withoutTrailingSlash(home);
    if (home != laidOutHome) {
        layOut(home);
        laidOutHome = home;
    }
    return home;
}

void DeviceHome::setPath(const std::string& path)
{
    std::lock_guard lock(homeLock);
    configuredHome = path;
    laidOutHome.clear();
}

std::string DeviceHome::documentsPath()
{
    return path() + "/Documents";
}

std::string DeviceHome::libraryPath()
{
    return path() + "/Library";
}

std::string DeviceHome::cachesPath()
{
    return path() + "/Library/Caches";
}

std::string DeviceHome::preferencesPath()
{
    return path() + "/Library/Preferences";
}

std::string DeviceHome::temporaryPath()
{
    return path() + "/tmp";
}

std::string DeviceHome::userDataFolder()
{
    std::string data = environmentValue("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = environmentValue("HOME");
        data = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
    }
    return withoutTrailingSlash(data) + "/pelindor";
}
