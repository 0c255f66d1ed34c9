#pragma once

#include "qlx/core/BaseObject.h"
#include "qlx/core/BasePoint.h"
#include "platform/graphics/CGContext.h"

class AirspacesCache;
class AirspacesStyle;
class BaseDictionary;
class BaseImage;
class BaseStyle;
class ElevationAirspacesSampler;
class ElevationSampler;
class ElevationVector;

// One leg of a route profile, between two waypoint records
// ("waypoint_longitude", "waypoint_latitude", optional "planned_altitude"):
// the terrain under it, drawn as a filled outline, and the airspaces it
// crosses, drawn once per layout as bands into an image of their own.
class ElevationLeg : public BaseObject {
public:
    // Creates the leg's terrain profile on the sampler and its crossing
    // finder on the cache; retains the style. Missing data until the first
    // setWaypoints.
    ElevationLeg(ElevationSampler* sampler, AirspacesCache* cache, AirspacesStyle* style);
    ~ElevationLeg() override;
    ElevationLeg(const ElevationLeg&) = delete;
    const char* className() const override;
    // "Elevation leg : <from> - <to>", each in quoted property-list form.
    BaseString* toString(uint32_t formatWord) const override;

    // Reads the ends and samples the terrain between them.
    void setWaypoints(BaseDictionary* from, BaseDictionary* to);
    double length() const { return length_; }
    BaseDictionary* fromWaypoint() const { return from_; }
    BaseDictionary* toWaypoint() const { return to_; }
    // (longitude, latitude).
    BasePoint startCoordinate() const { return {startLongitude_, startLatitude_}; }
    BasePoint endCoordinate() const { return {endLongitude_, endLatitude_}; }
    double maxElevation(bool* missingData) const;
    // The highest of both planned altitudes and the terrain.
    double maxHeight() const;
    // Initial great-circle bearing, degrees; reverse 1 from the end back to the start.
    double bearing(int reverse) const;

    // Where the leg lies in the profile image (pixels, pixels per metre); a
    // change drops the airspace image.
    void setLayout(float x, float width, float height, double horizontalScale, double verticalScale);
    // Fills the terrain outline with the style, in the image's bottom-up pixels.
    void drawTerrain(CGContextRef context, const BaseStyle* style) const;
    // The bands, x from 0 to the leg's width; null when the leg crosses no
    // airspace. Kept until the layout changes.
    BaseImage* airspacesImage();

    ElevationVector* vector() const { return vector_; }
    ElevationAirspacesSampler* airspaces() const { return airspaces_; }

private:
    ElevationVector* vector_;
    ElevationAirspacesSampler* airspaces_;
    AirspacesStyle* style_;
    BaseDictionary* from_ = nullptr;
    BaseDictionary* to_ = nullptr;
    double startLongitude_ = 0, startLatitude_ = 0, endLongitude_ = 0, endLatitude_ = 0;
    double startPlannedAltitude_ = 0, endPlannedAltitude_ = 0;
    double length_ = 0;
    double maxTerrain_ = 0;
    bool missingData_ = true;
    float x_ = 0, width_ = 0, height_ = 0;
    double horizontalScale_ = 0, verticalScale_ = 0;
    BaseImage* airspacesImage_ = nullptr;
};
