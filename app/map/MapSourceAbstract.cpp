/*
 * Gives map sources their shared behaviour: creation from a path, the active flag, tile lookup and
 * the composing of pictures. A source is registered first and hands out tiles only once it has
 * been activated. requestTile either asks the kind's storedTile or cuts the tile out of a coarser
 * one through makeImageFromUpperLOD, which calls requestTile again for the parent.
 */
#include "app/map/MapSourceAbstract.h"

#include "app/map/MapSourceFolder.h"
#include "app/map/MapSourcePackage.h"
#include "app/map/MapTile.h"
#include "app/map/TileCanvas.h"
#include "pelindor/maprender/TileKey.h"
#include "platform/graphics/CGDataProvider.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <filesystem>
#include <mutex>

namespace app {

namespace {

constexpr std::size_t kTileEdge = 512;

// The lock guards both fields; colour records what image was painted with, so a change of
// background can be noticed.
struct Blank {
    std::mutex lock;
    Ref<UIColor> colour;
    Ref<UIImage> image;
};

} // namespace

MapSourceAbstract::MapSourceAbstract()
{
    // Warmed here, so the first tile request finds it made.
    (void)blankImage();
}

Ref<MapSourceAbstract> MapSourceAbstract::sourceFromPath(const std::string& path)
{
    // With an error code, a missing or unreadable path does not throw; it fails both tests below
    // and yields nil. A directory counts as a folder source even if its name ends in "hpk".
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    Ref<MapSourceAbstract> source;
    if (std::filesystem::is_directory(status))
        source = Ref<MapSourceAbstract>(new MapSourceFolder());
    else if (std::filesystem::exists(status) && path.ends_with("hpk"))
        source = Ref<MapSourceAbstract>(new MapSourcePackage());
    else
        return {};
    // The path has to be set before registering, because open reads it.
    source->setSourcePath(path);
    return source->registerSource() == 255 ? source : nullptr;
}

// The steps depend on their order: the name is asked for only after open and getBounds succeed.
// The base versions of those two fail, so a kind must override both to reach 255.
int MapSourceAbstract::registerSource()
{
    if (!open())
        return 0;
    if (!getBounds())
        return 2;
    sourceName_ = getName();
    return 255;
}

bool MapSourceAbstract::open()
{
    return false;
}

bool MapSourceAbstract::getBounds()
{
    return false;
}

std::string MapSourceAbstract::getName() const
{
    return "?";
}

std::string MapSourceAbstract::mapDescription() const
{
    return "Unknown map type";
}

std::optional<std::string> MapSourceAbstract::mapCredit() const
{
    return std::nullopt;
}

bool MapSourceAbstract::setActive(bool flag)
{
    // The release store pairs with the acquire load in isActive, so a thread that sees the flag
    // set also sees what was written before it.
    activated_.store(flag, std::memory_order_release);
    return true;
}

const std::optional<std::set<int>>& MapSourceAbstract::availableLODS()
{
    // Filled on first use. This default leaves out 2, 8 and 32, so requestTile derives those codes
    // unless a kind lists them.
    if (!availableLODS_)
        availableLODS_ = std::set<int> {4, 16, 64};
    return availableLODS_;
}

bool MapSourceAbstract::coversFolder(const TileKey&) const
{
    return true;
}

Ref<UIImage> MapSourceAbstract::storedTile(const TileKey&, Ref<UIImage>* mask)
{
    *mask = nullptr;
    return {};
}

Ref<UIImage> MapSourceAbstract::tilePicture(const void* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return {};
    // No release callback is passed, so the bytes stay the caller's.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, length, nullptr);
    CGImageRef picture = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    if (!picture)
        picture = CGImageCreateWithJPEGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    Ref<UIImage> image;
    if (picture && CGImageGetWidth(picture) == kTileEdge && CGImageGetHeight(picture) == kTileEdge)
        image = UIImage::imageWithCGImage(picture);
    CGImageRelease(picture);
    return image;
}

Ref<UIImage> MapSourceAbstract::requestTile(const std::string& key, Ref<UIImage>* mask)
{
    Ref<UIImage> ignored;
    // Callers may pass no mask pointer; the local then takes the mask, and the code below can
    // write to it freely.
    Ref<UIImage>& maskOut = mask ? *mask : ignored;
    maskOut = nullptr;
    if (!isActive())
        return {};
    const auto parsed = TileKey::parse(key);
    if (!parsed || !coversFolder(*parsed))
        return {};
    const int code = parsed->code();
    if (code == 2 || code == 8 || code == 32) {
        const auto& levels = availableLODS();
        // For example, an 8 tile missing from the levels is cut from its 16 parent. The parent
        // request does not derive again, since 16 is not among the three derived codes.
        if (!levels || !levels->contains(code)) {
            // Composed like a masked tile: the tile is its own mask.
            Ref<UIImage> derived = makeImageFromUpperLOD(key);
            maskOut = derived;
            return derived;
        }
    }
    return storedTile(*parsed, &maskOut);
}

Ref<UIImage> MapSourceAbstract::makeImageFromUpperLOD(const std::string& key)
{
    const auto parsed = TileKey::parse(key);
    const auto cut = parsed ? parsed->parentCut() : std::nullopt;
    if (!cut)
        return {};
    Ref<UIImage> parentMask;
    Ref<UIImage> parent = requestTile(cut->parentKey, &parentMask);
    if (!parent)
        return {};
    // The parent's mask is applied before cutting. The entry is marked transparent so that
    // masked-out parts stay clear instead of taking the background colour; the derived tile can
    // then serve as its own mask.
    if (parentMask)
        parent = blendImages({{parent, parentMask, true}});
    if (!parent)
        return {};
    const double width = CGImageGetWidth(parent->CGImage()), height = CGImageGetHeight(parent->CGImage());
    TileCanvas canvas(kTileEdge, kTileEdge);
    if (!canvas.isValid())
        return {};
    // The cut is given in fractions of the parent. With left 0.5, top 0 and size 0.5, a 512 pixel
    // parent gives the 256 x 256 part at (256, 0), drawn at double size.
    canvas.drawPart(parent->CGImage(),
                    CGRectMake(cut->left * width, cut->top * height, cut->size * width, cut->size * height));
    return canvas.image();
}

Ref<UIImage> MapSourceAbstract::blankImage()
{
    static Blank shared;
    Ref<UIColor> colour = MapTile::defaultBackgroundColor();
    // Held through both the check and the repaint, so threads asking at once never get an image
    // paired with another colour.
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.image || shared.colour != colour) {
        TileCanvas canvas(64, 64);
        canvas.fill(colour.get());
        shared.image = canvas.image();
        shared.colour = colour;
    }
    return shared.image;
}

Ref<UIImage> MapSourceAbstract::blendImages(const std::vector<BlendEntry>& entries)
{
    // The first picture sets the canvas size, so it must be present; later entries without a
    // picture are skipped.
    if (entries.empty() || !entries.front().image)
        return {};
    CGImageRef first = entries.front().image->CGImage();
    TileCanvas canvas(CGImageGetWidth(first), CGImageGetHeight(first));
    if (!canvas.isValid())
        return {};
    // The background is needed only where the first picture's mask would leave holes.
    if (entries.front().mask && !entries.front().transparent)
        canvas.fill(MapTile::defaultBackgroundColor().get());
    for (const BlendEntry& entry : entries)
        if (entry.image)
            canvas.draw(entry.image->CGImage(), entry.mask ? entry.mask->CGImage() : nullptr);
    return canvas.image();
}

} // namespace app
