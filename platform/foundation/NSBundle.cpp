#include "platform/foundation/NSBundle.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/NSPropertyListSerialization.h"

#ifndef PELINDOR_RESOURCES_DIR
#error "PELINDOR_RESOURCES_DIR names the project's resources folder"
#endif
#ifndef PELINDOR_DRAWN_RESOURCES_DIR
#error "PELINDOR_DRAWN_RESOURCES_DIR names the folder of the pictures the build draws"
#endif

namespace {

std::mutex folderLock;
std::string configuredFolder;

std::string resourceFolder()
{
    std::lock_guard lock(folderLock);
    if (!configuredFolder.empty())
        return configuredFolder;
    const char* variable = std::getenv("PELINDOR_RESOURCES");
    return variable && *variable ? std::string(variable) : std::string(PELINDOR_RESOURCES_DIR);
}

Ref<NSDictionary> readInfoDictionary(const std::string& folder)
{
    Ref<NSData> bytes = NSData::dataWithContentsOfFile(folder + "/Info.plist", nullptr);
    Ref<NSObject> value = bytes ? NSPropertyListSerialization::propertyListWithData(bytes.get(), nullptr) : nullptr;
    return Ref<NSDictionary>(dynamic_cast<NSDictionary*>(value.get()));
}

}  // namespace

NSBundle* NSBundle::mainBundle()
{
    static NSBundle* const bundle = keptForever(new NSBundle);
    return bundle;
}

void NSBundle::setResourcePath(const std::string& path)
{
    std::lock_guard lock(folderLock);
    configuredFolder = path;
}

std::string NSBundle::currentFolder()
{
    std::string folder = resourceFolder();
    if (folder != infoFolder_) {
        info_ = readInfoDictionary(folder);
        infoFolder_ = folder;
    }
    return folder;
}

Ref<NSString> NSBundle::resourcePath()
{
    std::lock_guard lock(lock_);
    return NSString::stringWithUTF8String(currentFolder().c_str());
}

std::string NSBundle::pathForResource(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return {};
    std::error_code error;
    for (const std::string& folder : {resourceFolder(), std::string(PELINDOR_DRAWN_RESOURCES_DIR)}) {
        std::string path = folder + "/" + fileName;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return {};
}

Ref<NSObject> NSBundle::objectForInfoDictionaryKey(const char* key)
{
    std::lock_guard lock(lock_);
    currentFolder();
    Ref<NSString> name = NSString::stringWithUTF8String(key);
    return info_ && name ? info_->objectForKey(name.get()) : nullptr;
}

Ref<NSString> NSBundle::bundleIdentifier()
{
    Ref<NSObject> identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    return Ref<NSString>(dynamic_cast<NSString*>(identifier.get()));
}
