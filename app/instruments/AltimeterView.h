#pragma once

#include "app/instruments/CircularInstrumentView.h"

// A three-pointer altimeter in feet or metres on the sensors manager's
// altitude, with the value (or "?" on dark red when it is not trustworthy)
// in the setup bar. With a valid pressure source, a vertical drag sets the
// pressure setting, which the bar shows while the finger is down.
class AltimeterView : public CircularInstrumentView {
public:
    static AltimeterView* sharedAltimeterView();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit AltimeterView(CGRect frame, SensorsManager* sensors);
    ~AltimeterView() override;

    std::string instrumentSetupNib() const override { return "AltimeterSetupView"; }
    bool acceptsMapWaypoint() const override { return false; }

    void setupLayers() override;
    void updateUnits() override;
    void updateCourse(NSNotification* notification) override;
    void updateDisplay(NSNotification* notification) override;
    void updateLayers() override {}
    void cleanLayers() override;
    void displayPressureSetting();

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;

    PLDLayer* feet100needle() const noexcept { return feet100needle_.get(); }
    PLDLayer* feet1000needle() const noexcept { return feet1000needle_.get(); }
    PLDLayer* feet10000needle() const noexcept { return feet10000needle_.get(); }
    PLDLayer* fl100Mask() const noexcept { return fl100Mask_.get(); }
    UIImage* altimeterRingImage() const noexcept { return altimeterRingImage_.get(); }
    double altitudeInMeters() const noexcept { return altitudeInMeters_; }
    // "ringAlt" in feet, "ringAltM" in metres.
    std::string dialName() const { return heightFactor_ == 1 ? "ringAltM" : "ringAlt"; }

private:
    double altitudeInMeters_ = 0;
    double originalAlt_ = 0;
    bool settingPressure_ = false;
    Ref<UIImage> altimeterRingImage_;
    Ref<PLDLayer> feet100needle_, feet1000needle_, feet10000needle_, fl100Mask_;
};
