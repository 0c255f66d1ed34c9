// RasterCacheFactory: a cache of small pre-rendered label pictures keyed by
// what they label. A raster is rendered once, by the subclass's
// renderRaster, and kept until a flush.
//
// Every access to the rasters takes the cache lock; rasterForKey renders
// under it and posts "LABELS_CACHE_DID_UPDATE_NOTIFICATION" once it is let go.
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseDrawString;
class BaseImage;
class BaseString;

class RasterCacheFactory : public BaseObject {
public:
    explicit RasterCacheFactory(double rasterScale);
    ~RasterCacheFactory() override;
    RasterCacheFactory(const RasterCacheFactory&) = delete;

    // The raster stored under the key, pool-owned (it outlives a flush on
    // another thread); null when none.
    BaseImage* cachedRaster(BaseString* key);
    // The stored raster, or a new one rendered, stored and announced.
    BaseImage* rasterForKey(BaseString* key, BaseObject* item, BaseDictionary* style);
    // The text drawn with the draw string, stored without an announcement;
    // null for a null key.
    BaseImage* rasterForKeyUsingDrawString(BaseString* key, BaseString* text, BaseDrawString* drawString);
    // Removes every raster whose key the array does not hold.
    void flushRastersNotInArray(BaseArray* keys);
    // How many rasters are stored.
    uint32_t rasterCount();

    double rasterScale() const { return rasterScale_; }

    // A new pool-owned raster; none in this class.
    virtual BaseImage* renderRaster(BaseString* key, BaseObject* item, BaseDictionary* style);

protected:
    // A new pool-owned finished picture of the draw string's text at its
    // measured size; null for an empty text. Takes the text-drawing lock.
    static BaseImage* rasterOfDrawString(const BaseDrawString* drawString);

private:
    double rasterScale_;
    std::recursive_mutex cacheLock_;
    BaseDictionary* rasters_;
};
