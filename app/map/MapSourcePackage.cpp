/*
 * Answers tiles, credits and coverage from one package file. open() comes first, as it creates the
 * package object the other methods read; it copies the credits and closes the file again, and
 * getBounds() then takes the box and the levels from the header. setActive() reopens or closes the
 * file around the time tiles are wanted. Reads of the package run under one lock, while decoding a
 * picture happens after it is released.
 */
#include "app/map/MapSourcePackage.h"

#include "pelindor/maprender/BasePackage.h"
#include "pelindor/maprender/TileKey.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "platform/ui/UIImage.h"

#include <cstring>

namespace app {

MapSourcePackage::~MapSourcePackage()
{
    BaseObject::release(package_);
}

bool MapSourcePackage::open()
{
    BaseAutoreleasePool pool;
    std::lock_guard<std::mutex> hold(packageLock_);
    // Opening again replaces the earlier package, so its reference is given up first; the
    // destructor releases the last one.
    BaseObject::release(package_);
    package_ = new BasePackage(new (0) BaseString(sourcePath().data(), static_cast<int>(sourcePath().size())));
    if (!package_->isOpen())
        return false;
    // Read while the file is open; the source keeps only header and index.
    const std::string credit = storedFile("/credit.txt");
    // Going through c_str() ends the text at the first zero byte, so padding behind it is dropped.
    if (!credit.empty())
        credit_ = std::string(credit.c_str());
    (void)package_->close();
    return true;
}

bool MapSourcePackage::getBounds()
{
    std::lock_guard<std::mutex> hold(packageLock_);
    const BaseDictionary* header = package_ ? package_->header() : nullptr;
    const auto number = [header](const char* key, int fallback) {
        return BaseObject::intFromObject(BaseDictionary::objectForCStringKey(header, key), fallback);
    };
    // The fallbacks form an inside-out box, so a missing side fails the check at the end: leftLon
    // 5 without a rightLon compares -999 >= 5.
    bottomLat_ = number("bottomLat", 999);
    leftLon_ = number("leftLon", 999);
    topLat_ = number("topLat", -999);
    rightLon_ = number("rightLon", -999);
    minLod_ = number("minLod", 4);
    maxLod_ = number("maxLod", 64);
    // Without such a list availableLODS_ is left alone, which differs from an empty list: that one
    // stores an empty set.
    if (const auto* lods = dynamic_cast<const BaseArray*>(BaseDictionary::objectForCStringKey(header, "lods"))) {
        std::set<int> levels;
        for (uint32_t i = 0; i < lods->count(); ++i)
            levels.insert(lods->intAtIndex(i, 0));
        availableLODS_ = std::move(levels);
    }
    // Equal sides pass, since the box counts whole-degree folders with both edges: 5 to 5 still
    // covers folder 5.
    return rightLon_ >= leftLon_ && topLat_ >= bottomLat_;
}

std::string MapSourcePackage::getName() const
{
    std::lock_guard<std::mutex> hold(packageLock_);
    const BaseDictionary* header = package_ ? package_->header() : nullptr;
    for (const char* key : {"human_readable_name", "package_unique_id"})
        if (const auto* name = dynamic_cast<const BaseString*>(BaseDictionary::objectForCStringKey(header, key)))
            return std::string(name->view());
    return {};
}

std::string MapSourcePackage::mapDescription() const
{
    return "Pelindor 4.0 map";
}

// Uses the copy made in open(), so the credits can be read while the file is closed.
std::optional<std::string> MapSourcePackage::mapCredit() const
{
    return credit_;
}

bool MapSourcePackage::setActive(bool flag)
{
    {
        BaseAutoreleasePool pool;
        std::lock_guard<std::mutex> hold(packageLock_);
        if (!package_)
            return false;
        if (!flag)
            (void)package_->close();
        else if (!package_->reopen())
            return false;
    }
    // Reached only when the file could be reopened or was being closed, so a failed reopen leaves
    // the base class's state unchanged.
    return MapSourceAbstract::setActive(flag);
}

const std::optional<std::set<int>>& MapSourcePackage::availableLODS()
{
    return availableLODS_;
}

bool MapSourcePackage::coversFolder(const TileKey& key) const
{
    const int longitude = key.folderLongitude(), latitude = key.folderLatitude();
    return leftLon_ <= longitude && longitude <= rightLon_ && bottomLat_ <= latitude && latitude <= topLat_;
}

// The caller must hold packageLock_. Locking here as well would block forever, because the mutex
// is not recursive. The bytes are copied out before the local pool ends.
std::string MapSourcePackage::storedFile(const std::string& path)
{
    BaseAutoreleasePool pool;
    const BaseBuffer* bytes =
        package_ ? package_->findPackageFile(new (0) BaseString(path.data(), static_cast<int>(path.size())))
                 : nullptr;
    return bytes ? std::string(bytes->bytes(), bytes->length()) : std::string();
}

Ref<UIImage> MapSourcePackage::storedTile(const TileKey& key, Ref<UIImage>* mask)
{
    std::string tile, maskBytes;
    {
        std::lock_guard<std::mutex> hold(packageLock_);
        tile = storedFile(key.packagePath("png"));
        if (!tile.empty())
            maskBytes = storedFile(key.packagePath("mask"));
    }
    // The mask is set on every path, and a tile that does not decode gives no mask either.
    Ref<UIImage> picture = tilePicture(tile.data(), tile.size());
    *mask = picture ? tilePicture(maskBytes.data(), maskBytes.size()) : nullptr;
    return picture;
}

} // namespace app
