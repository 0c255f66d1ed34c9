#include "platform/foundation/NSFileManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

std::string pathText(const NSString* path)
{
    return path ? path->text() : std::string();
}

bool fail(Ref<NSError>* error, int code, const std::string& path)
{
    NSError::report(error, NSError::posixError(code, path));
    return false;
}

bool isFolder(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool entryExists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

NSFileManager* NSFileManager::defaultManager()
{
    static NSFileManager* const manager = keptForever(new NSFileManager);
    return manager;
}

bool NSFileManager::createFolder(const std::string& path, Ref<NSError>* error)
{
    if (path.empty())
        return fail(error, ENOENT, path);
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST)
            return fail(error, errno, path);
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return fail(error, errno, path);
    return isFolder(path) || fail(error, ENOTDIR, path);
}

bool NSFileManager::createDirectoryAtPath(const NSString* path, bool withIntermediateDirectories,
                                          const NSDictionary*, Ref<NSError>* error)
{
    std::string folder = pathText(path);
    if (withIntermediateDirectories)
        return createFolder(folder, error);
    if (::mkdir(folder.c_str(), 0777) != 0)
        return fail(error, errno, folder);
    return true;
}

Ref<NSArray> NSFileManager::contentsOfDirectoryAtPath(const NSString* path, Ref<NSError>* error)
{
    std::string folder = pathText(path);
    std::error_code code;
    std::filesystem::directory_iterator entries(folder, code);
    if (code) {
        fail(error, code.value(), folder);
        return nullptr;
    }
    Ref<NSMutableArray> names = NSMutableArray::arrayWithCapacity(16);
    for (const auto& entry : entries) {
        // A name that is not UTF-8 has no platform string; it is left out.
        if (Ref<NSString> name = NSString::stringWithUTF8String(entry.path().filename().c_str()))
            names->addObject(name);
    }
    return names;
}

bool NSFileManager::fileExistsAtPath(const NSString* path, bool* isDirectory)
{
    struct stat status;
    bool exists = ::stat(pathText(path).c_str(), &status) == 0;
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(status.st_mode);
    return exists;
}

bool NSFileManager::moveItemAtPath(const NSString* source, const NSString* destination, Ref<NSError>* error)
{
    std::string from = pathText(source);
    std::string to = pathText(destination);
    if (!entryExists(from))
        return fail(error, ENOENT, from);
    if (entryExists(to))
        return fail(error, EEXIST, to);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fail(error, errno, from);
    return true;
}

bool NSFileManager::removeItemAtPath(const NSString* path, Ref<NSError>* error)
{
    std::string item = pathText(path);
    if (!entryExists(item))
        return fail(error, ENOENT, item);
    std::error_code code;
    std::filesystem::remove_all(item, code);
    if (code)
        return fail(error, code.value(), item);
    return true;
}

Ref<NSDictionary> NSFileManager::attributesOfItemAtPath(const NSString* path, Ref<NSError>* error)
{
    std::string item = pathText(path);
    struct stat status;
    if (::lstat(item.c_str(), &status) != 0) {
        fail(error, errno, item);
        return nullptr;
    }
    const char* type = NSFileTypeUnknown;
    if (S_ISDIR(status.st_mode))
        type = NSFileTypeDirectory;
    else if (S_ISREG(status.st_mode))
        type = NSFileTypeRegular;
    else if (S_ISLNK(status.st_mode))
        type = NSFileTypeSymbolicLink;
    Ref<NSMutableDictionary> attributes = NSMutableDictionary::dictionaryWithCapacity(2);
    attributes->setObject(nsString(type), nsString(NSFileType));
    attributes->setObject(NSNumber::numberWithLongLong(status.st_size), nsString(NSFileSize));
    return attributes;
}

Ref<NSString> NSFileManager::destinationOfSymbolicLinkAtPath(const NSString* path, Ref<NSError>* error)
{
    std::string link = pathText(path);
    std::vector<char> target(4096);
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) {
        fail(error, errno, link);
        return nullptr;
    }
    if (static_cast<std::size_t>(length) == target.size()) {
        fail(error, ENAMETOOLONG, link);
        return nullptr;
    }
    Ref<NSString> destination = NSString::stringWithBytes(target.data(), static_cast<std::size_t>(length));
    if (!destination)
        fail(error, EILSEQ, link);
    return destination;
}

bool NSFileManager::createSymbolicLinkAtPath(const NSString* path, const NSString* destination, Ref<NSError>* error)
{
    std::string link = pathText(path);
    if (::symlink(pathText(destination).c_str(), link.c_str()) != 0)
        return fail(error, errno, link);
    return true;
}
