#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class AirspacesCache;
class AirspacesStyle;
class BaseArray;
class BaseDictionary;
class BaseImage;
class BaseString;
class BaseStyle;
class ElevationLeg;
class ElevationSampler;

// The vertical profile of a route as a bitmap in device pixels (bottom-up):
// the terrain under each leg, the airspaces crossed (setting
// "airspacesOnElevation"), the aircraft's side view at its altitude with the
// stretch behind it dimmed, a height scale in the user's unit, the total
// length, the highest terrain and a title. The bitmap is drawn again only
// after a change that shows. Main thread only.
class ElevationComposer : public BaseObject {
public:
    // The altitude and terrain height meaning none.
    static constexpr float kNone = -999999.0f;
    static constexpr unsigned kLargestSide = 8192;
    // Width of the lead-in and lead-out legs, pixels.
    static constexpr double kLeadPixels = 16;
    // Altitude changes up to this (metres) keep the picture.
    static constexpr float kAltitudeDeadBand = 25;

    // Retains the sampler; reads and observes "airspacesOnElevation".
    ElevationComposer(ElevationSampler* sampler, unsigned width, unsigned height, unsigned fontSize);
    ~ElevationComposer() override;
    ElevationComposer(const ElevationComposer&) = delete;

    // Waypoint records (two or more make legs; null or fewer: no route).
    void setRoute(BaseArray* waypoints);
    // Ignored for a side of 0 or above kLargestSide and for the current size.
    void setSize(unsigned width, unsigned height);
    // Metres; kNone hides the aircraft.
    void setAltitude(float altitude);
    void setAircraftImage(BaseImage* image);
    // Drawn at the next drawing; does not by itself draw again.
    void setTitle(BaseString* title);
    // While the user pinches the bands are left out (not drawn again by itself).
    void setTouching(bool touching) { touching_ = touching; }
    BaseArray* legs() const { return legs_; }
    // The picture, drawn first when needed; null when no bitmap can be made.
    BaseImage* image();
    virtual void createStyles();
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    // Lets the settings store go of the composer (which it holds while it observes).
    void stopObservingSettings();

    // Where the legs take the airspaces they show from (the shared cache when
    // none was set); a leg shows none unless this cache covers it.
    void setAirspacesSource(AirspacesCache* source);

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    float altitude() const { return altitude_; }
    float scaleBase() const { return scaleBase_; }
    float viewTop() const { return viewTop_; }
    float verticalScale() const { return verticalScale_; }
    float horizontalScale() const { return horizontalScale_; }
    double totalLength() const { return totalLength_; }
    double aircraftX() const { return aircraftX_; }
    double maximumTerrain() const { return maximumTerrain_; }
    bool missingData() const { return missingData_; }
    bool airspacesShown() const { return airspacesShown_; }
    ElevationLeg* leadInLeg() const { return leadIn_; }
    ElevationLeg* leadOutLeg() const { return leadOut_; }
    // The height scale's step in the user's unit for a height factor and a
    // vertical scale: 500 (1000 in feet), doubled until 24 pixels apart.
    static unsigned scaleStep(double heightFactor, double verticalScale);

private:
    ElevationLeg* makeLeg(BaseDictionary* from, BaseDictionary* to);
    void render();
    void computeScales();
    void drawLegs(BaseImage* image);
    void drawAircraft(BaseImage* image);
    void drawHeightScale(BaseImage* image, double heightFactor);
    void drawTexts(BaseImage* image);
    void dropImage();

    BaseImage* image_ = nullptr;
    unsigned width_ = 320, height_ = 64;
    unsigned fontSize_;
    bool stylesCreated_ = false;
    BaseString* title_ = nullptr;
    BaseStyle* terrainStyle_ = nullptr;
    BaseStyle* backgroundStyle_ = nullptr;
    BaseStyle* scaleStyle_ = nullptr;
    BaseStyle* altitudeStyle_ = nullptr;
    BaseImage* aircraftImage_ = nullptr;
    AirspacesStyle* airspacesStyle_;
    ElevationSampler* sampler_;
    AirspacesCache* airspacesSource_ = nullptr;
    float altitude_ = kNone;
    double aircraftX_ = 0;
    double maximumTerrain_ = kNone;
    bool missingData_ = false;
    float scaleBase_ = 500.0f;
    float viewTop_ = 0;
    float verticalScale_ = 1.0f;
    double totalLength_ = 0;
    float horizontalScale_ = 0;
    BaseArray* legs_;
    ElevationLeg* leadIn_ = nullptr;
    ElevationLeg* leadOut_ = nullptr;
    bool airspacesShown_ = false;
    bool touching_ = false;
    bool observing_ = false;
};

// A waypoint record for the composer: "waypoint_id", and the coordinates,
// planned altitude ("%f") and type ("%i") as texts. Pool-owned.
BaseDictionary* makeElevationWaypoint(BaseString* identifier, double longitude, double latitude,
                                      double plannedAltitude, int type);
