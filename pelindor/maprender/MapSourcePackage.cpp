/*
 * Answers map tiles from an ".hpk" package. sourceFromPath opens the file, reads the coverage box
 * and optional level list from its header, and hands out a source only when both steps succeed. A
 * tile request then checks that the source is active and the key lies in the box, and either loads
 * the stored picture or cuts it out of a coarser tile. The plain and the decoded request share
 * this path and differ only in the loader they pass.
 */
#include "pelindor/maprender/MapSourcePackage.h"

#include "pelindor/maprender/BasePackage.h"
#include "pelindor/maprender/TileDecoder.h"
#include "pelindor/maprender/TileKey.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"

#include <cmath>

namespace {

constexpr uint32_t kTileEdge = 512;

// A tile of any other size would not fit the grid: it counts as missing.
BaseImage* tileSized(BaseImage* image)
{
    return image && image->width() == kTileEdge && image->height() == kTileEdge ? image : nullptr;
}

BaseImage* loadedImage(BaseBuffer* bytes)
{
    auto* image = new (0) BaseImage();
    return image->loadFromData(bytes) ? tileSized(image) : nullptr;
}

BaseImage* decodedImage(BaseBuffer* bytes)
{
    return tileSized(decodeTileImage(bytes, true));
}

// The rectangle of the parent cut out into a new 512 x 512 bitmap.
BaseImage* cutOut(BaseImage* parent, const TileKey::ParentCut& cut)
{
    // The cut is given in fractions of the parent: with left 0.5 and size 0.5, a parent 512 wide
    // gives a strip starting at 256 and 256 wide.
    auto* tile = new (0) BaseImage();
    if (!tile->createContext(kTileEdge, kTileEdge))
        return nullptr;
    const double width = parent->width(), height = parent->height();
    parent->drawCroppedInto(cut.left * width, cut.top * height, cut.size * width, cut.size * height, tile);
    return tile;
}

} // namespace

MapSourcePackage::~MapSourcePackage()
{
    release(package_);
}

MapSourcePackage* MapSourcePackage::sourceFromPath(const BaseString* path)
{
    if (!path || !BaseFile::existsAtPath(path))
        return nullptr;
    const BaseString* extension = path->pathExtension();
    if (!extension || extension->view() != "hpk")
        return nullptr;
    auto* source = new MapSourcePackage();
    // Only 255 means usable; 0 is a package that did not open and 2 one without a valid box. Until
    // the autorelease below the source is owned here, so a refusal has to release it.
    if (source->registerSource(path) != 255) {
        release(source);
        return nullptr;
    }
    return autorelease(source);
}

int MapSourcePackage::registerSource(const BaseString* path)
{
    // Copied before the old path is released, since the argument may be that very object.
    BaseString* copied = path ? path->copy(0) : nullptr;
    release(path_);
    path_ = copied;
    if (!open())
        return 0;
    return getBounds() ? 255 : 2;
}

bool MapSourcePackage::open()
{
    release(package_);
    package_ = path_ ? new BasePackage(path_) : nullptr;
    if (!package_ || !package_->isOpen())
        return false;
    // getName() reads the header, so package_ must be set first. The name it answers is borrowed,
    // hence the retain.
    setRetained(name_, getName());
    return true;
}

bool MapSourcePackage::getBounds()
{
    const BaseDictionary* header = package_ ? package_->header() : nullptr;
    const auto degrees = [header](const char* key) {
        return doubleFromObject(BaseDictionary::objectForCStringKey(header, key), kUnknown);
    };
    // The box is kept as a corner and extents: 5 to 10 east and 45 to 47 north become a width of 5
    // and a height of 2. A missing edge makes its extent NaN.
    west_ = degrees("leftLon");
    south_ = degrees("bottomLat");
    width_ = degrees("rightLon") - west_;
    height_ = degrees("topLat") - south_;
    if (const auto* lods = dynamic_cast<const BaseArray*>(BaseDictionary::objectForCStringKey(header, "lods"))) {
        release(levels_);
        // Sorting works on a copy, so the header's own array keeps its order.
        levels_ = lods->copy(0);
        levels_->sort();
    }
    // NaN fails both comparisons.
    return width_ > 0 && height_ > 0;
}

BaseString* MapSourcePackage::getName()
{
    const BaseDictionary* header = package_ ? package_->header() : nullptr;
    for (const char* key : {"human_readable_name", "package_unique_id"})
        if (auto* name = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(header, key)))
            return name;
    return BaseString::constantString("");
}

// Unlike the base class, this supplies no default list: the result is null when the header has no
// "lods", and hasLevel() then answers false for every code.
BaseArray* MapSourcePackage::availableLODS()
{
    return levels_;
}

std::optional<TileKey> MapSourcePackage::answeringKey(const BaseString* key) const
{
    if (!isActive() || !key)
        return std::nullopt;
    // The box test is a negated chain of comparisons, so NaN edges refuse the key. With a box from
    // 5 to 10 east, 10 is accepted and 10.01 is not.
    auto parsed = TileKey::parse(key->view());
    // The box includes its edges.
    if (!parsed || !(parsed->longitude() >= west_ && parsed->longitude() <= west_ + width_ &&
                     parsed->latitude() >= south_ && parsed->latitude() <= south_ + height_))
        return std::nullopt;
    return parsed;
}

BaseBuffer* MapSourcePackage::storedFile(const TileKey& key, const char* extension)
{
    if (!package_)
        return nullptr;
    // For the key 16_8.0000_46.0000 and "png" the path is "/8/46/16_8.0000_46.0000.png".
    const std::string path = key.packagePath(extension);
    auto* text = new (0) BaseString(path.data(), static_cast<int>(path.size()));
    return package_->findPackageFile(text);
}

// The mask is cleared before anything can fail, so a caller never sees a stale one.
template <class Load>
BaseImage* MapSourcePackage::lookUp(const BaseString* key, BaseImage** mask, Load load)
{
    if (mask)
        *mask = nullptr;
    const auto parsed = answeringKey(key);
    if (!parsed)
        return nullptr;
    const int code = parsed->code();
    // A listed level is read from its own files, and a file missing there gives null with no
    // cutting. With no level list, a key of code 8 always takes this branch.
    if ((code == 2 || code == 8 || code == 32) && !hasLevel(code))
        return makeImageFromUpperLOD(key, mask);
    BaseImage* tile = load(storedFile(*parsed, "png"));
    if (tile && mask)
        *mask = load(storedFile(*parsed, "mask"));
    return tile;
}

BaseImage* MapSourcePackage::requestTile(const BaseString* key, BaseImage** mask)
{
    return lookUp(key, mask, loadedImage);
}

BaseImage* MapSourcePackage::requestDecodedTile(const BaseString* key, BaseImage** mask)
{
    return lookUp(key, mask, decodedImage);
}

// Finds the parent through requestTile, so the parent key must pass the activity and box checks
// itself.
BaseImage* MapSourcePackage::makeImageFromUpperLOD(const BaseString* key, BaseImage** mask)
{
    if (mask)
        *mask = nullptr;
    const auto parsed = key ? TileKey::parse(key->view()) : std::nullopt;
    const auto cut = parsed ? parsed->parentCut() : std::nullopt;
    if (!cut)
        return nullptr;
    // The parent's mask is held locally, so the caller receives only the part cut to match the
    // tile.
    BaseImage* parentMask = nullptr;
    BaseImage* parent = requestTile(new (0) BaseString(cut->parentKey.data(), static_cast<int>(cut->parentKey.size())),
                                    &parentMask);
    if (!parent)
        return nullptr;
    BaseImage* tile = cutOut(parent, *cut);
    if (tile && parentMask && mask)
        *mask = cutOut(parentMask, *cut);
    return tile;
}

const char* MapSourcePackage::className() const
{
    return "MapSourcePackage";
}
