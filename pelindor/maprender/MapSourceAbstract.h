#pragma once

#include "qlx/core/BaseObject.h"

#include <atomic>

class BaseArray;
class BaseImage;
class BaseString;

// A source of map tiles for the domain layer: answers the tile image (and its
// optional mask) for a tile key while it is active. The base class answers no
// tile and offers the levels 4, 16 and 64.
class MapSourceAbstract : public BaseObject {
public:
    MapSourceAbstract() = default;
    ~MapSourceAbstract() override;

    // The tile for the key as a drawable image, its mask (or null) in *mask;
    // null when the source has no such tile. The result belongs to the pool.
    virtual BaseImage* requestTile(const BaseString* key, BaseImage** mask);
    // The same tile as an RGBA bitmap decoded from its stored bytes.
    virtual BaseImage* requestDecodedTile(const BaseString* key, BaseImage** mask);
    [[nodiscard]] virtual bool open();
    [[nodiscard]] virtual bool getBounds();
    // The display name; never null.
    virtual BaseString* getName();
    // The level codes the source holds, ascending (numbers); borrowed.
    virtual BaseArray* availableLODS();
    // A tile of the codes 2, 8 or 32 cut out of the next coarser level.
    virtual BaseImage* makeImageFromUpperLOD(const BaseString* key, BaseImage** mask);

    // Always succeeds: tiles are answered only while the source is active.
    [[nodiscard]] virtual bool setActive(bool flag);
    bool isActive() const { return active_.load(std::memory_order_acquire); }

    const BaseString* path() const { return path_; }
    const BaseString* name() const { return name_; }

    const char* className() const override;

protected:
    // Whether the level list holds the code.
    bool hasLevel(int code);

    BaseString* path_ = nullptr;
    BaseString* name_ = nullptr;
    BaseArray* levels_ = nullptr;

private:
    std::atomic<bool> active_ {false};
};
