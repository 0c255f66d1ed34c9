#pragma once

#include "app/instruments/CircularInstrumentView.h"

// A horizontal situation indicator driven by the GPS: a card turning with
// the magnetic track, a course arrow set by the ring, the deviation bar and
// flag inside it, and a bug at the bearing to the waypoint. Magnetic north.
class HSIView : public CircularInstrumentView {
public:
    static HSIView* sharedHSIView();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit HSIView(CGRect frame, SensorsManager* sensors);
    ~HSIView() override;

    std::string instrumentSetupNib() const override;
    bool useMagneticNorth() const override { return true; }
    bool autoAdjustAvailable() const override { return true; }
    bool showsMessageLabel() const override { return true; }
    float rotationFactor() const override { return -1.0f; }

    void setupLayers() override;
    void updateCourse(NSNotification* notification) override;
    void updateLayers() override;
    void cleanLayers() override;
    void setManualMode(bool manual) override;

    PLDLayer* ringLayer() const noexcept { return ringLayer_.get(); }
    PLDLayer* indicatorsLayer() const noexcept { return indicatorsLayer_.get(); }
    PLDLayer* bugLayer() const noexcept { return bugLayer_.get(); }
    PLDLayer* deviationLayer() const noexcept { return deviationLayer_.get(); }
    PLDLayer* toFromLayer() const noexcept { return toFromLayer_.get(); }
    PLDLayer* navLayer() const noexcept { return navLayer_.get(); }
    UIImage* toImage() const noexcept { return toImage_.get(); }
    UIImage* fromImage() const noexcept { return fromImage_.get(); }

private:
    Ref<PLDLayer> ringLayer_, indicatorsLayer_, toFromLayer_, needleLayer_, deviationLayer_, bugLayer_, navLayer_,
        lubberLineLayer_, refLayer_;
    Ref<UIImage> toImage_, fromImage_, invalidNavImage_;
};
