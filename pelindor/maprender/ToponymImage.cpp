#include "pelindor/maprender/ToponymImage.h"

#include "qlx/core/BaseString.h"

ToponymImage::ToponymImage(BaseString* key, double latitude, double longitude)
    : key_(retain(key)), latitude_(latitude), longitude_(longitude)
{
}

ToponymImage::~ToponymImage() { release(key_); }

const char* ToponymImage::className() const { return "ToponymImage"; }
