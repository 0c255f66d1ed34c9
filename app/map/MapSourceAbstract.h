#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TileKey;
class UIImage;

namespace app {

// A map source of the moving map: hands out the tile picture (and its mask,
// when it has one) for a tile key while it is active. Its kinds are a
// folder of pictures and a map package.
class MapSourceAbstract : public NSObject {
public:
    // One picture to compose: its mask lets lower pictures show through;
    // a transparent masked first entry is not put on the background colour.
    struct BlendEntry {
        Ref<UIImage> image;
        Ref<UIImage> mask;
        bool transparent = false;
    };

    // A registered source for an existing folder or ".hpk" file; nil for
    // anything else, or when it does not open or has no valid bounds.
    static Ref<MapSourceAbstract> sourceFromPath(const std::string& path);
    // 0 when open fails, 2 when getBounds fails, 255 when ready (the name set).
    int registerSource();

    [[nodiscard]] virtual bool open();
    [[nodiscard]] virtual bool getBounds();
    virtual std::string getName() const;
    virtual std::string mapDescription() const;
    // The source's credits; nothing when it has none.
    virtual std::optional<std::string> mapCredit() const;

    // Activating a package source reopens its file and fails when that
    // fails; deactivating always succeeds.
    [[nodiscard]] virtual bool setActive(bool flag);
    bool isActive() const { return activated_.load(std::memory_order_acquire); }

    // The tile for the key, its mask in *mask (nil when none); nil when the
    // source does not have it.
    Ref<UIImage> requestTile(const std::string& key, Ref<UIImage>* mask);
    // A tile of the codes 2, 8 or 32 cut out of the next coarser level.
    Ref<UIImage> makeImageFromUpperLOD(const std::string& key);

    const std::string& sourcePath() const { return sourcePath_; }
    void setSourcePath(std::string path) { sourcePath_ = std::move(path); }
    const std::string& sourceName() const { return sourceName_; }
    // The levels the source holds; nothing when it does not say.
    virtual const std::optional<std::set<int>>& availableLODS();

    // A 64 x 64 picture of the background colour, remade when the colour changes.
    static Ref<UIImage> blankImage();
    // The entries composed in order, on a bitmap of the first picture's size;
    // nil for no entries.
    static Ref<UIImage> blendImages(const std::vector<BlendEntry>& entries);

protected:
    MapSourceAbstract();

    // Whether the source answers keys in the key's folder at all.
    virtual bool coversFolder(const TileKey& key) const;
    // The stored tile and mask of the key.
    virtual Ref<UIImage> storedTile(const TileKey& key, Ref<UIImage>* mask);
    // A tile picture decoded from PNG or JPEG bytes; nil when the bytes are
    // no picture or it is not a whole tile of 512 x 512 pixels.
    static Ref<UIImage> tilePicture(const void* bytes, std::size_t length);

    std::optional<std::set<int>> availableLODS_;

private:
    std::string sourcePath_;
    std::string sourceName_;
    std::atomic<bool> activated_ {false};
};

} // namespace app
