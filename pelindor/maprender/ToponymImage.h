// ToponymImage: a label raster: the picture of a name, the key it is kept
// under (for an airspace, its "id") and the geographic point it labels.
#pragma once

#include "qlx/draw/BaseImage.h"

class BaseString;

class ToponymImage : public BaseImage {
public:
    // Retains the key.
    ToponymImage(BaseString* key, double latitude, double longitude);
    ~ToponymImage() override;
    ToponymImage(const ToponymImage&) = delete;
    const char* className() const override;

    BaseString* key() const { return key_; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

private:
    BaseString* key_;
    double latitude_;
    double longitude_;
};
