// GeoGridLabelCocoa: an airspace label shown as a layer centred on its
// pixel point, showing its raster and turned with the map.
#pragma once

#include "pelindor/maprender/GeoGridLabel.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"

class GeoGridLabelCocoa : public GeoGridLabel {
public:
    explicit GeoGridLabelCocoa(ToponymImage* raster);
    ~GeoGridLabelCocoa() override;
    const char* className() const override;

    void detach() override;
    void setPixelPosition(double x, double y) override;
    // Turns the card by `angle` degrees about the view axis (main thread).
    void setRotation(float angle);

    // The label's layer (main thread); null once detached.
    CALayer* layer() const { return layer_.get(); }

private:
    void removeLayer();

    Ref<CALayer> layer_;
};
