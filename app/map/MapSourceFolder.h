#pragma once

#include "app/map/MapSourceAbstract.h"

namespace app {

// Tiles kept as picture files under a folder: "L/B/key.png", with an
// optional mask "L/B/key.msk"; the levels 4, 16 and 64.
class MapSourceFolder : public MapSourceAbstract {
public:
    MapSourceFolder() = default;

    [[nodiscard]] bool open() override;
    [[nodiscard]] bool getBounds() override;
    std::string getName() const override;
    std::string mapDescription() const override;

protected:
    Ref<UIImage> storedTile(const TileKey& key, Ref<UIImage>* mask) override;

private:
    Ref<UIImage> picture(const TileKey& key, const char* extension) const;
};

} // namespace app
