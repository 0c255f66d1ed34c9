// MapToponymsRasterFactory: plain text labels, rendered from a style
// dictionary ("font", "fontSize", "fillColor", "strokeColor") or drawn with
// a given draw string (rasterForKeyUsingDrawString).
#pragma once

#include "pelindor/maprender/RasterCacheFactory.h"

class MapToponymsRasterFactory : public RasterCacheFactory {
public:
    MapToponymsRasterFactory() : RasterCacheFactory(1.0) {}

    // The item is the text.
    BaseImage* renderRaster(BaseString* key, BaseObject* item, BaseDictionary* style) override;
};
