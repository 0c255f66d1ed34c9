#pragma once

#include "app/map/MapSourceAbstract.h"

#include <cstdint>
#include <mutex>

class BasePackage;

namespace app {

// Tiles read in place from one ".hpk" map package, inside its coverage box
// (whole-degree folders, edges included). The package file is open only
// while the source is active.
class MapSourcePackage : public MapSourceAbstract {
public:
    MapSourcePackage() = default;
    ~MapSourcePackage() override;

    [[nodiscard]] bool open() override;
    [[nodiscard]] bool getBounds() override;
    std::string getName() const override;
    std::string mapDescription() const override;
    std::optional<std::string> mapCredit() const override;
    [[nodiscard]] bool setActive(bool flag) override;
    const std::optional<std::set<int>>& availableLODS() override;

    int32_t bottomLat() const { return bottomLat_; }
    int32_t leftLon() const { return leftLon_; }
    int32_t topLat() const { return topLat_; }
    int32_t rightLon() const { return rightLon_; }
    int32_t minLod() const { return minLod_; }
    int32_t maxLod() const { return maxLod_; }

protected:
    bool coversFolder(const TileKey& key) const override;
    Ref<UIImage> storedTile(const TileKey& key, Ref<UIImage>* mask) override;

private:
    // The stored file's bytes; empty when it is not there.
    std::string storedFile(const std::string& path);

    // The package container is not thread-safe: its reads, closes and
    // reopens go one at a time.
    mutable std::mutex packageLock_;
    BasePackage* package_ = nullptr;
    std::optional<std::string> credit_;
    int32_t bottomLat_ = 999, leftLon_ = 999, topLat_ = -999, rightLon_ = -999;
    int32_t minLod_ = 4, maxLod_ = 64;
};

} // namespace app
