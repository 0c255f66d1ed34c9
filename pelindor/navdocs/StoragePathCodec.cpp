#include "pelindor/navdocs/StoragePathCodec.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr const char* kCategoryNames[StoragePathCodec::kKindCount] = {
    "Map Packages",          "Airspaces",      "Waypoints",          "Elevation Data", "3D Data",
    "Visual Approach Charts", "Instrument Approach Charts", "Routes", "Aircraft Profiles", "Briefings",
};

// The path with "." components and repeated or trailing slashes dropped;
// nothing when it is not absolute or holds a ".." component.
bool normalise(const std::string& path, std::string& normal)
{
    if (path.empty() || path[0] != '/')
        return false;
    normal.clear();
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component == "..")
            return false;
        if (!component.empty() && component != ".")
            normal += "/" + component;
        start = end + 1;
    }
    if (normal.empty())
        normal = "/";
    return true;
}

bool isInside(const std::string& folder, const std::string& path)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// The real path of the entry, or of its nearest existing folder followed by
// the missing rest, so that a link anywhere on the way is seen through.
std::string realPathOfNearest(const std::string& path)
{
    std::string existing = path;
    std::string rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(existing.c_str(), resolved))
            return std::string(resolved) + rest;
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            return path;
        rest = existing.substr(slash) + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

}  // namespace

BaseString* StoragePathCodec::folderForKind(int32_t kind)
{
    switch (kind) {
    case 0: return StoragePaths::mapsPath();
    case 1: return StoragePaths::airspacesPath();
    case 2: return StoragePaths::waypointsPath();
    case 3: return StoragePaths::elevationPath();
    case 4: return StoragePaths::packages3DPath();
    case 5: return StoragePaths::visualApproachDocumentsPath();
    case 6: return StoragePaths::instrumentApproachDocumentsPath();
    case 7: return StoragePaths::routesPath();
    case 8: return StoragePaths::profilesPath();
    case 9: return StoragePaths::briefingsPath();
    default: return nullptr;
    }
}

const char* StoragePathCodec::categoryName(int32_t kind)
{
    return kind >= 0 && kind < kKindCount ? kCategoryNames[kind] : nullptr;
}

bool StoragePathCodec::encodeStoragePath(BaseString* path)
{
    if (!path)
        return false;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        BaseString* folder = folderForKind(kind);
        if (!folder || folder->isEmpty() || path->view().find(folder->view()) == std::string_view::npos)
            continue;
        BaseString* coded = BaseString::stringByReplacingOccurrences(path, folder->cString(),
                                                                     BaseString::stringWithFormat("/%d", kind)->cString());
        path->setString(coded);
        return true;
    }
    return false;
}

bool StoragePathCodec::decodeStoragePath(BaseString* path)
{
    if (!path)
        return false;
    const std::string_view text = path->view();
    if (text.empty() || text[0] != '/')
        return false;
    const size_t second = text.find('/', 1);
    if (second == std::string_view::npos)
        return false;
    const std::string kindText(text.substr(1, second - 1));
    // Bounded: a long run of digits is no kind either.
    const long long kind = kindText.size() > 9 ? LLONG_MAX : std::atoll(kindText.c_str());
    BaseString* folder = kind >= 0 && kind < kKindCount ? folderForKind(static_cast<int32_t>(kind)) : nullptr;
    if (!folder)
        return false;
    BaseString* decoded = BaseString::stringByReplacingOccurrences(path, ("/" + kindText).c_str(), folder->cString());
    path->setString(decoded);
    return true;
}

int32_t StoragePathCodec::kindOfPath(const BaseString* path)
{
    std::string normal;
    if (!path || !normalise(std::string(path->view()), normal))
        return -1;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        BaseString* folder = folderForKind(kind);
        std::string folderNormal;
        if (folder && normalise(std::string(folder->view()), folderNormal) && isInside(folderNormal, normal))
            return kind;
    }
    return -1;
}

BaseString* StoragePathCodec::resolveInFolder(const BaseString* folder, const BaseString* relative)
{
    std::string folderNormal, normal;
    if (!folder || !relative || !normalise(std::string(folder->view()), folderNormal))
        return nullptr;
    const std::string joined = folderNormal + "/" + std::string(relative->view());
    if (!normalise(joined, normal) || !isInside(folderNormal, normal))
        return nullptr;
    if (!isInside(realPathOfNearest(folderNormal), realPathOfNearest(normal)))
        return nullptr;
    return new (0) BaseString(normal.c_str());
}

BaseString* StoragePathCodec::resolvePeerPath(const BaseString* path)
{
    if (!path)
        return nullptr;
    auto* decoded = new (0) BaseString(std::string(path->view()).c_str());
    // A path inside a data folder stands as it is; anything else must be a
    // code whose kind is written in digits (a peer's "/etc" is no kind), "/8"
    // alone naming the folder itself.
    if (kindOfPath(decoded) < 0) {
        std::string coded(path->view());
        if (coded.size() > 1 && coded.find('/', 1) == std::string::npos)
            coded += "/";
        decoded->setString(BaseString::stringWithCString(coded.c_str()));
        const std::string_view text = coded;
        const size_t second = text.size() > 1 ? text.find('/', 1) : std::string_view::npos;
        if (second == std::string_view::npos || second == 1 ||
            text.substr(1, second - 1).find_first_not_of("0123456789") != std::string_view::npos ||
            !decodeStoragePath(decoded))
            return nullptr;
    }
    const int32_t kind = kindOfPath(decoded);
    std::string normal, folderNormal;
    if (kind < 0 || !normalise(std::string(decoded->view()), normal) ||
        !normalise(std::string(folderForKind(kind)->view()), folderNormal))
        return nullptr;
    return resolveInFolder(folderForKind(kind), new (0) BaseString(normal.substr(folderNormal.size()).c_str()));
}
