#pragma once

#include <cstdint>
#include <string>

#include "app/aerodata/POISelectorOwner.h"
#include "app/instruments/InstrumentSetupBar.h"
#include "kit/ui/PLDLayer.h"
#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotification.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

// Base of every flight instrument: the link to the sensors manager, the
// unit factors, the selected waypoint with its reference and origin, the
// track angles and the navigation-validity flag, the setup bar, the layers
// made from pictures, and the hooks each instrument fills in. Angles are
// degrees until written to a layer. Main thread only.
class AbstractInstrumentView : public UIView, public POISelectorOwner {
public:
    // Tied to the given sensors manager: the shared accessors pass the process's
    // own, tests one of their own (never the shared one, whose thread outlives them).
    explicit AbstractInstrumentView(CGRect frame, SensorsManager* sensors);
    ~AbstractInstrumentView() override;

    // The sensors manager given at construction.
    SensorsManager* sensors() const noexcept { return sensors_; }

    // The setup bar, built on first use from the instrument's setup layout;
    // null for a view without one.
    virtual InstrumentSetupBar* setupView();
    virtual std::string instrumentSetupNib() const { return "InstrumentSetupView"; }

    virtual void updateUnits();
    virtual void updateDisplay(NSNotification* notification);
    virtual void updateCourse(NSNotification* notification);
    virtual void setWaypoint(Ref<NSDictionary> waypoint);
    virtual void setupLayers() {}
    virtual void updateLayers() {}
    virtual void cleanLayers() {}
    virtual void cleanCachedData() {}
    virtual bool useMagneticNorth() const { return false; }
    virtual bool acceptsMapWaypoint() const { return false; }
    // The map view answers this; the controller then refreshes its mode button.
    virtual bool answersRefreshMapModeButton() const { return false; }
    virtual void refreshMapModeButton() {}

    bool manualMode() const noexcept { return manualMode_; }
    virtual void setManualMode(bool manual);
    void setManualModeBool(bool manual) noexcept { manualMode_ = manual; }
    void touchesCancelled(const UITouchSet& touches) override;
    // Opens the waypoint selector with this view as its owner.
    void selectPOI();
    // The selector's choice becomes the waypoint; the selector leaves the tab bar.
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject*) override { setWaypoint(std::move(waypoint)); }
    bool closesFromTabBar() const override { return true; }

    virtual Ref<NSMutableDictionary> settings() const;
    virtual void setSettings(NSDictionary* settings);

    NSDictionary* selectedWaypoint() const noexcept { return selectedWaypoint_.get(); }
    void setSelectedWaypoint(Ref<NSDictionary> waypoint) { selectedWaypoint_ = std::move(waypoint); }

    double referenceLat() const noexcept { return referenceLat_; }
    double referenceLon() const noexcept { return referenceLon_; }
    double originLat() const noexcept { return originLat_; }
    double originLon() const noexcept { return originLon_; }
    int16_t angleToReference() const noexcept { return angleToReference_; }
    float trueTrackAngle() const noexcept { return trueTrackAngle_; }
    float magneticVariation() const noexcept { return magneticVariation_; }
    float trackAngle() const noexcept { return trackAngle_; }
    float visualTrackAngle() const noexcept { return visualTrackAngle_; }
    double distanceFactor() const noexcept { return distanceFactor_; }
    double speedFactor() const noexcept { return speedFactor_; }
    double heightFactor() const noexcept { return heightFactor_; }
    bool navIsValid() const noexcept { return navIsValid_; }
    bool layerSetupDone() const noexcept { return layerSetupDone_; }

    static NSDictionary* nullActions();
    // A picture layer centred in the host and added to it: the named bundle
    // picture ("@2x" on a screen of real scale above 1) at its point size,
    // or, without a name, the host's bounds.
    static Ref<PLDLayer> createLayerFromImage(const std::string& name, CALayer* host);
    static Ref<PLDLayer> createLayerFromUIImage(UIImage* image, CALayer* host);
    // The named bundle picture as createLayerFromImage reads it; nil when missing.
    static Ref<UIImage> imageForResource(const std::string& name);

    // Drawing for views that draw with the drawing stand-in (the map view),
    // into the current context, which each leaves as it found it.
    static void drawImage(UIImage* image, CGPoint position, double scale);
    static void drawImageRotated(UIImage* image, CGPoint position, double degrees);
    static void drawImageRotated(UIImage* image, CGPoint position, double degrees, CGPoint offset);

    static constexpr char kUnitsChangedNotification[] = "UnitsChanged";

protected:
    // The display refresh of the base: track angles, variation and validity.
    void refreshTrack();
    void runUpdateLayersInTransaction();

    SensorsManager* sensors_;
    Ref<InstrumentSetupBar> setupView_;
    Ref<NSDictionary> selectedWaypoint_;
    double referenceLat_ = 0, referenceLon_ = 0;
    double originLat_ = 0, originLon_ = 0;
    int16_t angleToReference_ = 0;
    float trueTrackAngle_ = 0, magneticVariation_ = 0, trackAngle_ = 0, visualTrackAngle_ = 0;
    double distanceFactor_ = 1852, speedFactor_ = 1, heightFactor_ = 1;
    std::string distanceUnit_, speedUnit_, heightUnit_;
    bool navIsValid_ = false;
    bool layerSetupDone_ = false;
    bool manualMode_ = false;
};
