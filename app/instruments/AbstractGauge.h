#pragma once

#include <string>

#include "kit/ui/AbstractLayer.h"

class GaugeManager;

// The base of the engine gauges: a layer with a total value range and, inside
// it, the normal operating range. A gauge shows each value sent to it under
// one of its keys; a value that is not a number stands for "no data", which
// every gauge shows as "-" (or, without a value text, as an empty indicator)
// and never as a reading.
class AbstractGauge : public AbstractLayer {
public:
    // A new gauge of the class, registered in the manager under the key, with
    // the frame (0, 0, width, height), then set up.
    template <class Gauge>
    static Ref<Gauge> createGaugeWithID(const std::string& key, GaugeManager* manager, double width, double height)
    {
        Ref<Gauge> gauge(new Gauge);
        gauge->registerInGaugeManager(manager, key);
        gauge->setFrame(CGRectMake(0, 0, width, height));
        gauge->setupGauge();
        return gauge;
    }

    // Builds the gauge's sublayers.
    virtual void setupGauge() {}
    // Registers the gauge, or its parts, under their keys.
    virtual void registerInManager(GaugeManager*) {}
    // Shows a new value; a gauge serving several keys tells them apart by the key.
    virtual void setGaugeValue(float, const std::string&) {}

    void registerInGaugeManager(GaugeManager* manager, const std::string& key);

    float minValue() const noexcept { return minValue_; }
    float maxValue() const noexcept { return maxValue_; }
    float normalOperationMinValue() const noexcept { return normalOperationMinValue_; }
    float normalOperationMaxValue() const noexcept { return normalOperationMaxValue_; }
    // min..max when min < max, else 0..100.
    void setTotalOperationRangeMin(float min, float max);
    // min..max when it is a range inside the total range, else the total range.
    void setNormalOperationRangeMin(float min, float max);
    // Where the value lies in the total range, limited to 0..1 (0 for no data).
    float currentValueToPercent(float value) const;
    // Scales the layer to the width, keeping its proportions.
    void fitToWidth(double width);

protected:
    // At the main screen's scale, all four range values 0.
    AbstractGauge();

    // A layer showing the bundle's picture at its size in points (empty when
    // the picture is missing), centred at the point.
    static Ref<CALayer> imageLayerNamed(const std::string& name, CGPoint centre);
    // A layer of this gauge's bounds showing the picture stretched over them.
    Ref<CALayer> boundsLayerWithImage(const std::string& name) const;

private:
    float minValue_ = 0, maxValue_ = 0, normalOperationMinValue_ = 0, normalOperationMaxValue_ = 0;
};
