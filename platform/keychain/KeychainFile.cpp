#include "platform/keychain/KeychainFile.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

std::mutex pathLock;
std::string configuredPath;

}  // namespace

std::string KeychainFile::path()
{
    std::lock_guard lock(pathLock);
    if (!configuredPath.empty())
        return configuredPath;
    const char* variable = std::getenv("PELINDOR_KEYCHAIN");
    return variable && *variable ? std::string(variable) : DeviceHome::userDataFolder() + "/keychain.plist";
}

void KeychainFile::setPath(const std::string& path)
{
    std::lock_guard lock(pathLock);
    configuredPath = path;
}

OSStatus KeychainFile::load(Ref<NSMutableArray>& items)
{
    Ref<NSError> error;
    Ref<NSData> data = NSData::dataWithContentsOfFile(path(), &error);
    if (!data) {
        if (error && error->code() == ENOENT) {
            items = NSMutableArray::arrayWithCapacity(1);
            return errSecSuccess;
        }
        return errSecIO;
    }
    Ref<NSObject> content = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    auto* list = dynamic_cast<NSMutableArray*>(content.get());
    if (!list)
        return errSecDecode;
    for (std::size_t i = 0; i < list->count(); ++i)
        if (!dynamic_cast<NSDictionary*>(list->objectAtIndex(i).get()))
            return errSecDecode;
    items = Ref<NSMutableArray>(list);
    return errSecSuccess;
}

OSStatus KeychainFile::save(const NSArray* items)
{
    std::string file = path();
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(items, nullptr);
    if (!data)
        return errSecParam;
    std::size_t slash = file.rfind('/');
    // A folder that cannot be made fails the write below.
    if (slash != std::string::npos && slash > 0)
        (void)NSFileManager::createFolder(file.substr(0, slash), nullptr);
    return data->writeToFile(file, 0600, nullptr) ? errSecSuccess : errSecIO;
}
