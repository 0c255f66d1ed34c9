#pragma once

#include "app/instruments/CircularInstrumentView.h"

// A course deviation indicator driven by the GPS: the selected waypoint is
// the station, the ring the omni-bearing selector, a bar shows how far the
// bearing is off the selected course and a flag whether the course leads to
// or from it. Magnetic north.
class VORView : public CircularInstrumentView {
public:
    static VORView* primaryVOR();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit VORView(CGRect frame, SensorsManager* sensors);
    ~VORView() override;

    std::string instrumentSetupNib() const override;
    bool useMagneticNorth() const override { return true; }
    bool autoAdjustAvailable() const override { return true; }
    bool showsMessageLabel() const override { return true; }

    void setupLayers() override;
    void updateLayers() override;
    void cleanLayers() override;
    void setManualMode(bool manual) override;

    PLDLayer* ringLayer() const noexcept { return ringLayer_.get(); }
    PLDLayer* deviationLayer() const noexcept { return deviationLayer_.get(); }
    PLDLayer* toFromLayer() const noexcept { return toFromLayer_.get(); }
    PLDLayer* navLayer() const noexcept { return navLayer_.get(); }
    UIImage* toImage() const noexcept { return toImage_.get(); }
    UIImage* fromImage() const noexcept { return fromImage_.get(); }

private:
    Ref<PLDLayer> toFromLayer_, deviationLayer_, navLayer_, ringLayer_, lubberLineLayer_;
    Ref<UIImage> toImage_, fromImage_, invalidNavImage_;
};
