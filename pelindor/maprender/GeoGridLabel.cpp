#include "pelindor/maprender/GeoGridLabel.h"

#include "pelindor/maprender/ToponymImage.h"
#include "qlx/core/BaseString.h"

GeoGridLabel::GeoGridLabel(ToponymImage* raster)
    : raster_(retain(raster)), labelKey_(retain(raster ? raster->key() : nullptr))
{
}

GeoGridLabel::~GeoGridLabel()
{
    release(raster_);
    release(labelKey_);
}

const char* GeoGridLabel::className() const { return "GeoGridLabel"; }

void GeoGridLabel::detach()
{
    release(raster_);
    raster_ = nullptr;
}

void GeoGridLabel::setPixelPosition(double x, double y)
{
    x_ = x;
    y_ = y;
}

void GeoGridLabel::setGeoPosition(double latitude, double longitude)
{
    latitude_ = latitude;
    longitude_ = longitude;
}
