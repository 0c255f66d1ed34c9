/*
 * Serves tiles from a folder of picture files, where a key's path under the source path leads to a
 * "png" picture and a "msk" mask. Files are read anew on each request, and a missing one gives
 * nil.
 */
#include "app/map/MapSourceFolder.h"

#include "pelindor/maprender/TileKey.h"
#include "platform/ui/UIImage.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace app {

bool MapSourceFolder::open()
{
    std::error_code error;
    return std::filesystem::is_directory(sourcePath(), error);
}

// There are no bounds to check; the call fills the level set during registration, before tiles are
// requested.
bool MapSourceFolder::getBounds()
{
    (void)availableLODS();
    return true;
}

std::string MapSourceFolder::getName() const
{
    std::filesystem::path path(sourcePath());
    // A trailing slash leaves no file name: "/maps/alps/" becomes "/maps/alps", which gives
    // "alps".
    if (!path.has_filename())
        path = path.parent_path();
    return path.filename().string();
}

std::string MapSourceFolder::mapDescription() const
{
    return "Pelindor 2.0 - 3.0 map";
}

Ref<UIImage> MapSourceFolder::picture(const TileKey& key, const char* extension) const
{
    std::ifstream file(sourcePath() + "/" + key.folderPath(extension), std::ios::binary);
    if (!file)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return tilePicture(bytes.data(), bytes.size());
}

Ref<UIImage> MapSourceFolder::storedTile(const TileKey& key, Ref<UIImage>* mask)
{
    *mask = picture(key, "msk");
    return picture(key, "png");
}

} // namespace app
