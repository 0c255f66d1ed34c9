#include "pelindor/maprender/RasterCacheFactory.h"

#include <cmath>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString kLabelsDidUpdate("LABELS_CACHE_DID_UPDATE_NOTIFICATION"_lit);

}  // namespace

RasterCacheFactory::RasterCacheFactory(double rasterScale) : rasterScale_(rasterScale), rasters_(new BaseDictionary()) {}

RasterCacheFactory::~RasterCacheFactory() { release(rasters_); }

BaseImage* RasterCacheFactory::cachedRaster(BaseString* key)
{
    if (!key)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(cacheLock_);
    auto* raster = static_cast<BaseImage*>(rasters_->objectForKey(key));
    return raster ? autorelease(retain(raster)) : nullptr;
}

BaseImage* RasterCacheFactory::rasterForKey(BaseString* key, BaseObject* item, BaseDictionary* style)
{
    if (!key)
        return nullptr;
    BaseImage* raster;
    {
        std::lock_guard<std::recursive_mutex> guard(cacheLock_);
        if (auto* stored = static_cast<BaseImage*>(rasters_->objectForKey(key)))
            return stored;
        raster = renderRaster(key, item, style);
        if (!raster)
            return nullptr;
        rasters_->setObjectForKey(raster, key);
    }
    // Observers are called outside the cache lock: their own locks come first
    // elsewhere.
    NotificationCenter::defaultCenter()->postNotification(&kLabelsDidUpdate, nullptr, nullptr, nullptr);
    return raster;
}

BaseImage* RasterCacheFactory::rasterForKeyUsingDrawString(BaseString* key, BaseString* text, BaseDrawString* drawString)
{
    if (!key || !drawString)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(cacheLock_);
    if (auto* raster = static_cast<BaseImage*>(rasters_->objectForKey(key)))
        return raster;
    drawString->setText(text);
    BaseImage* raster = rasterOfDrawString(drawString);
    if (raster)
        rasters_->setObjectForKey(raster, key);
    return raster;
}

BaseImage* RasterCacheFactory::rasterOfDrawString(const BaseDrawString* drawString)
{
    std::lock_guard<std::recursive_mutex> textLock(BaseDrawString::textDrawingMutex());
    const BaseSize size = drawString->size();
    auto* raster = autorelease(new BaseImage());
    if (!raster->createContext(static_cast<int32_t>(std::ceil(size.width)), static_cast<int32_t>(std::ceil(size.height))))
        return nullptr;
    drawString->drawInImage(raster, 0, 0, size.width, size.height);
    raster->cgImage();
    return raster;
}

void RasterCacheFactory::flushRastersNotInArray(BaseArray* keys)
{
    std::lock_guard<std::recursive_mutex> guard(cacheLock_);
    BaseArray* stale = rasters_->allKeys();
    for (BaseArray::ConstIterator it(stale); it; it.next()) {
        auto* key = static_cast<BaseString*>(it.object());
        if (!keys || !keys->containsObject(key))
            rasters_->removeObjectForKey(key);
    }
}

uint32_t RasterCacheFactory::rasterCount()
{
    std::lock_guard<std::recursive_mutex> guard(cacheLock_);
    return rasters_->count();
}

BaseImage* RasterCacheFactory::renderRaster(BaseString*, BaseObject*, BaseDictionary*) { return nullptr; }
