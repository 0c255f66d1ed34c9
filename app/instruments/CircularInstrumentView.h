#pragma once

#include <string>

#include "app/instruments/AbstractInstrumentView.h"
#include "app/instruments/DelayedAction.h"
#include "app/instruments/RoundInformationLayer.h"

// Base of the round instruments: a ring (course selector or card) turned by
// dragging or tapping, the bearing and distance to the selected waypoint,
// the shared navigation-validity rule, the setup bar's labels, a message
// bubble for the selected radial, and the ring set from the active leg.
class CircularInstrumentView : public AbstractInstrumentView {
public:
    // Beyond this (500 nautical miles) a waypoint is not navigated to.
    static constexpr double kMaxNavDistance = 926000;

    explicit CircularInstrumentView(CGRect frame, SensorsManager* sensors);
    ~CircularInstrumentView() override;

    void updateDisplay(NSNotification* notification) override;
    // A nil waypoint is ignored: the selection stays.
    void setWaypoint(Ref<NSDictionary> waypoint) override;
    void setAngleToReferenceIfNeeded(float angle);
    // Brought once into [0, 360).
    void setRingAngle(float angle);
    float ringAngle() const noexcept { return ringAngle_; }
    // The bearing less the ring, in [−180, 180), 180 giving −180.
    float differentialAngle() const;
    virtual double distanceToPOI() const;

    bool acceptsMapWaypoint() const override { return true; }
    virtual bool autoAdjustAvailable() const { return false; }
    virtual float rotationFactor() const { return 1.0f; }
    virtual bool showsMessageLabel() const { return false; }

    void displayMessage();
    void updateMessage(const std::string& text);
    void hideInformationLayer();
    RoundInformationLayer* informationLayer() const noexcept { return informationLayer_.get(); }

    void setManualMode(bool manual) override;
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;

    Ref<NSMutableDictionary> settings() const override;
    void setSettings(NSDictionary* settings) override;

    void drawRect(CGRect rect) override;

    // The setup bar's outlets (null where there is no bar or its layout has none).
    UILabel* poiName() { return barOutlet(&InstrumentSetupBar::poiName); }
    UILabel* poiFullName() { return barOutlet(&InstrumentSetupBar::poiFullName); }
    UILabel* poiDistance() { return barOutlet(&InstrumentSetupBar::poiDistance); }
    UIImageView* gpsAccuracySymbol() { return barOutlet(&InstrumentSetupBar::gpsAccuracySymbol); }
    PLDLayer* backgroundLayer() const noexcept { return backgroundLayer_.get(); }
    PLDLayer* borderLayer() const noexcept { return borderLayer_.get(); }

    // "Radial 090" from the localised "kRadial" with the ring in whole degrees.
    std::string radialMessage() const;
    // The bar's colour when a value is not trustworthy: dark red.
    static Ref<UIColor> untrustedColor();

protected:
    // The accuracy symbol: hidden on a tablet, else the sensors manager's.
    void refreshAccuracySymbol();
    // The circular refresh's distance and bearing (steps 1, 5 and 6), for a
    // distance d; answers whether navigation is valid.
    bool refreshBearing(double d);
    // Gives the layers the null actions in manual mode, the platform's otherwise.
    static void setLayerActions(std::initializer_list<CALayer*> layers, bool manual);
    void scheduleManualModeEnd();
    // Removes a layer from its superlayer and forgets it.
    static void dropLayer(Ref<PLDLayer>& layer);
    // One outlet of the setup bar, or null when the view has no bar.
    template <class Outlet>
    Outlet* barOutlet(Outlet* (InstrumentSetupBar::*outlet)() const noexcept)
    {
        InstrumentSetupBar* bar = setupView();
        return bar ? (bar->*outlet)() : nullptr;
    }

    float ringAngle_ = 0;
    CGPoint startTouch_{};
    float startTouchAngle_ = -1;
    Ref<PLDLayer> backgroundLayer_, borderLayer_;
    Ref<RoundInformationLayer> informationLayer_;
    DelayedAction manualModeEnd_, hideMessage_;
};
