// GeoGridLabel: an airspace label floating above the grid cells, placed at
// a pixel point of the map's drawing rectangle (main thread only).
#pragma once

#include "qlx/core/BaseObject.h"

class BaseString;
class ToponymImage;

class GeoGridLabel : public BaseObject {
public:
    // Retains the raster and its key.
    explicit GeoGridLabel(ToponymImage* raster);
    ~GeoGridLabel() override;
    GeoGridLabel(const GeoGridLabel&) = delete;
    const char* className() const override;

    // Lets go of the raster.
    virtual void detach();
    virtual void setPixelPosition(double x, double y);

    void setGeoPosition(double latitude, double longitude);
    ToponymImage* raster() const { return raster_; }
    BaseString* labelKey() const { return labelKey_; }
    double x() const { return x_; }
    double y() const { return y_; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

private:
    ToponymImage* raster_;
    BaseString* labelKey_;
    double x_ = 0, y_ = 0;
    double latitude_ = 0, longitude_ = 0;
};
