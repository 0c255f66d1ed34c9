#pragma once

#include "app/instruments/CircularInstrumentView.h"

// The GPS track on a turning card with the ground speed, the track in
// figures, its mode (true or magnetic) and the fix's accuracy in the setup
// bar, and a marker turned by hand. It follows no waypoint.
class CompassView : public CircularInstrumentView {
public:
    static CompassView* sharedCompassView();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit CompassView(CGRect frame, SensorsManager* sensors);
    ~CompassView() override;

    std::string instrumentSetupNib() const override { return "CompassSetupView"; }
    bool useMagneticNorth() const override { return useMC_; }
    bool acceptsMapWaypoint() const override { return false; }
    double distanceToPOI() const override { return 0; }

    void updateUnits() override;
    void setupLayers() override;
    void updateCourse(NSNotification* notification) override;
    void updateDisplay(NSNotification* notification) override;
    void updateLayers() override;
    void cleanLayers() override;
    void setManualMode(bool manual) override;

    bool useMC() const noexcept { return useMC_; }
    PLDLayer* ringLayer() const noexcept { return ringLayer_.get(); }
    PLDLayer* navLayer() const noexcept { return navLayer_.get(); }
    PLDLayer* lubberLineLayer() const noexcept { return lubberLineLayer_.get(); }
    UILabel* speedLabel() { return setupView()->speedLabel(); }
    UILabel* trackModeLabel() { return setupView()->trackModeLabel(); }
    UILabel* trackLabel() { return setupView()->trackLabel(); }
    UILabel* accuracyLabel() { return setupView()->accuracyLabel(); }

private:
    bool useMC_ = true;
    Ref<PLDLayer> ringLayer_, navLayer_, lubberLineLayer_;
};
