#pragma once

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Keys and values of attributesOfItemAtPath.
inline constexpr char NSFileType[] = "NSFileType";
inline constexpr char NSFileSize[] = "NSFileSize";
inline constexpr char NSFileTypeDirectory[] = "NSFileTypeDirectory";
inline constexpr char NSFileTypeRegular[] = "NSFileTypeRegular";
inline constexpr char NSFileTypeSymbolicLink[] = "NSFileTypeSymbolicLink";
inline constexpr char NSFileTypeUnknown[] = "NSFileTypeUnknown";

// The file-system operations of the platform, over POSIX calls. A failure
// answers NO or nil and, when asked, an NSError of the POSIX domain whose
// text names the path. Stateless; any thread.
class NSFileManager : public NSObject {
public:
    static NSFileManager* defaultManager();

    // With intermediates, missing parents are made too and an existing folder
    // is a success; without, the parent must exist and the path must not.
    // Attributes are not supported (pass nullptr).
    [[nodiscard]] bool createDirectoryAtPath(const NSString* path, bool withIntermediateDirectories,
                                             const NSDictionary* attributes, Ref<NSError>* error);
    // The names of the folder's entries in the order the system lists them,
    // without "." and "..".
    Ref<NSArray> contentsOfDirectoryAtPath(const NSString* path, Ref<NSError>* error);
    // Follows symbolic links: a link to nothing does not exist.
    bool fileExistsAtPath(const NSString* path, bool* isDirectory = nullptr);
    // A rename; it fails when something is at the destination already.
    [[nodiscard]] bool moveItemAtPath(const NSString* source, const NSString* destination, Ref<NSError>* error);
    // A folder with everything in it; a symbolic link is removed itself,
    // never what it points to.
    [[nodiscard]] bool removeItemAtPath(const NSString* path, Ref<NSError>* error);
    // NSFileType and NSFileSize of the entry itself (a link is not followed).
    Ref<NSDictionary> attributesOfItemAtPath(const NSString* path, Ref<NSError>* error);
    Ref<NSString> destinationOfSymbolicLinkAtPath(const NSString* path, Ref<NSError>* error);
    // Fails when anything, even a dangling link, is at the path.
    [[nodiscard]] bool createSymbolicLinkAtPath(const NSString* path, const NSString* destination, Ref<NSError>* error);

    // createDirectoryAtPath with intermediates, for callers holding plain texts.
    [[nodiscard]] static bool createFolder(const std::string& path, Ref<NSError>* error);

private:
    NSFileManager() = default;
};
