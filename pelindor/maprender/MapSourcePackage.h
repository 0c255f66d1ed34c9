#pragma once

#include "pelindor/maprender/MapSourceAbstract.h"
#include "pelindor/maprender/TileKey.h"

#include <limits>
#include <optional>

class BaseBuffer;
class BasePackage;

// A map source reading its tiles from one ".hpk" map package in place.
class MapSourcePackage : public MapSourceAbstract {
public:
    MapSourcePackage() = default;
    ~MapSourcePackage() override;

    // A registered source for an existing file whose extension is exactly
    // "hpk" (owned by the pool), or null when the package does not open or
    // has no valid coverage box.
    static MapSourcePackage* sourceFromPath(const BaseString* path);
    // 0 when the package does not open, 2 when its bounds are invalid, 255
    // when the source is ready.
    int registerSource(const BaseString* path);

    BaseImage* requestTile(const BaseString* key, BaseImage** mask) override;
    BaseImage* requestDecodedTile(const BaseString* key, BaseImage** mask) override;
    [[nodiscard]] bool open() override;
    [[nodiscard]] bool getBounds() override;
    BaseString* getName() override;
    BaseArray* availableLODS() override;
    BaseImage* makeImageFromUpperLOD(const BaseString* key, BaseImage** mask) override;

    // Coverage box in degrees; NaN until read.
    double west() const { return west_; }
    double south() const { return south_; }
    double width() const { return width_; }
    double height() const { return height_; }

    const char* className() const override;

private:
    // The key when the source is active, the key names a tile and its point
    // lies in the coverage box; nothing otherwise.
    std::optional<TileKey> answeringKey(const BaseString* key) const;
    // The stored bytes of the tile file with the extension, or null.
    BaseBuffer* storedFile(const TileKey& key, const char* extension);
    template <class Load>
    BaseImage* lookUp(const BaseString* key, BaseImage** mask, Load load);

    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    double west_ = kUnknown, south_ = kUnknown, width_ = kUnknown, height_ = kUnknown;
    BasePackage* package_ = nullptr;
};
