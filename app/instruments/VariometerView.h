#pragma once

#include "app/instruments/CircularInstrumentView.h"

// The vertical speed on a dial in hundreds of feet per minute or in metres
// per second, with the value in figures in the setup bar.
class VariometerView : public CircularInstrumentView {
public:
    static VariometerView* sharedVariometerView();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit VariometerView(CGRect frame, SensorsManager* sensors);
    ~VariometerView() override;

    std::string instrumentSetupNib() const override { return "VariometerSetupView"; }
    bool acceptsMapWaypoint() const override { return false; }

    void setupLayers() override;
    void updateUnits() override;
    // Refreshes the whole instrument at the course rate.
    void updateCourse(NSNotification* notification) override;
    void updateDisplay(NSNotification* notification) override;
    void updateLayers() override;
    void cleanLayers() override;

    PLDLayer* varioNeedle() const noexcept { return varioNeedle_.get(); }
    UIImage* variometerRingImage() const noexcept { return variometerRingImage_.get(); }
    // "ringVario" in feet, "ringVarioM" in metres.
    std::string dialName() const { return heightFactor_ == 1 ? "ringVarioM" : "ringVario"; }

private:
    Ref<PLDLayer> varioNeedle_;
    Ref<UIImage> variometerRingImage_;
};
