#pragma once

#include "app/instruments/CircularInstrumentView.h"

// An airspeed-style dial: the indicated airspeed when a source supplies one,
// else the ground speed, in knots, miles or kilometres per hour.
class SpeedMeterView : public CircularInstrumentView {
public:
    static SpeedMeterView* sharedSpeedMeterView();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit SpeedMeterView(CGRect frame, SensorsManager* sensors);
    ~SpeedMeterView() override;

    std::string instrumentSetupNib() const override { return "SpeedMeterSetupView"; }
    bool acceptsMapWaypoint() const override { return false; }

    void setupLayers() override;
    void updateUnits() override;
    void updateCourse(NSNotification* notification) override;
    void updateDisplay(NSNotification* notification) override;
    void updateLayers() override {}
    void cleanLayers() override;

    PLDLayer* speedNeedle() const noexcept { return speedNeedle_.get(); }
    UIImage* speedMeterRingImage() const noexcept { return speedMeterRingImage_.get(); }
    UILabel* speedLabel() { return setupView()->speedLabel(); }
    // The dial for the present speed unit: "ringSpeedKTS", "ringSpeedMPH" or "ringSpeedKMH".
    std::string dialName() const;

private:
    double speedInMeterPerSecond_ = 0;
    Ref<PLDLayer> speedNeedle_;
    Ref<UIImage> speedMeterRingImage_;
};
