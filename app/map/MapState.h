#pragma once

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// What the moving map shows, apart from how it draws it: the centre, the
// scale, the orientation, the last valid aircraft position and the target
// (the waypoint the map's selection goes to, with the positions of its leg).
// The shared map view reads and writes the shared state; the screens read it
// there instead of asking the view. Scales are points per nautical mile,
// positions and angles degrees. Main thread only.
class MapState : public NSObject {
public:
    // Posted in the platform centre, with the state as object, each time the
    // target or its leg changes.
    static constexpr char kTargetDidChangeNotification[] = "MapTargetDidChange";
    static constexpr float kMinScale = 1.3846154f;
    static constexpr double kMaxScale = 1125;
    static constexpr float kDefaultScale = 17.4f;
    // Posted in the platform centre, with the state as object, each time
    // what the map draws over its tiles (widgets, waypoint types, night
    // mode) or whether it shows the tiles changes.
    static constexpr char kDisplayDidChangeNotification[] = "MapDisplayDidChange";
    // Waypoint types the map can show: 1 to 28 (bit n for type n).
    static constexpr uint32_t kShownTypesMask = 0x1ffffffe;
    // The widget bits.
    enum Widget : int { bearingLine = 1, extendedTrackLine = 2, labelsOnVectors = 4, runwayIdentifiers = 8 };

    // The target as the map took it: the waypoint record (nil for none), its
    // position (the reference) and the aircraft's when it was taken (the
    // origin); all 0 without a target.
    struct Target {
        Ref<NSDictionary> waypoint;
        double referenceLatitude = 0, referenceLongitude = 0;
        double originLatitude = 0, originLongitude = 0;
    };

    // The shared map view's state, made on first use.
    static MapState* sharedState();
    MapState() = default;

    // Within kMinScale … kMaxScale; not a number gives kMinScale.
    static double clampedScale(double scale);
    double scale() const noexcept { return scale_; }
    // Taken as it is: the settings clamp what they keep.
    void setScale(double scale) noexcept { scale_ = scale; }

    // The centre: the aircraft when not panned, the pilot's centre when panned.
    double centreLongitude() const noexcept { return centreLongitude_; }
    double centreLatitude() const noexcept { return centreLatitude_; }
    void setCentre(double longitude, double latitude) noexcept
    {
        centreLongitude_ = longitude;
        centreLatitude_ = latitude;
    }
    bool panned() const noexcept { return panned_; }
    void setPanned(bool panned) noexcept { panned_ = panned; }

    // Track-up (the map turns with the track) or north-up, and the angle the
    // map is turned by.
    bool trackUp() const noexcept { return trackUp_; }
    void setTrackUp(bool trackUp) noexcept { trackUp_ = trackUp; }
    double angle() const noexcept { return angle_; }
    void setAngle(double degrees) noexcept { angle_ = degrees; }

    double latestValidLongitude() const noexcept { return latestValidLongitude_; }
    double latestValidLatitude() const noexcept { return latestValidLatitude_; }
    void setLatestValidPosition(double longitude, double latitude) noexcept
    {
        latestValidLongitude_ = longitude;
        latestValidLatitude_ = latitude;
    }

    const Target& target() const noexcept { return target_; }
    // Posts kTargetDidChangeNotification when the waypoint (another record
    // or none) or a position differs from the present target.
    void setTarget(Target target);

    int widgetMask() const noexcept { return widgetMask_; }
    void setWidgetMask(int mask);
    // Keeps only the types the map can show.
    uint32_t filteredMask() const noexcept { return filteredMask_; }
    void setFilteredMask(uint32_t mask);
    // Night: the map's tiles dimmed under full-bright symbols.
    bool nightMode() const noexcept { return nightMode_; }
    void setNightMode(bool night);
    // The tiles give way to the background colour; the symbols stay. Kept
    // in the setting "terrainDisabled", which the tile walk reads.
    static constexpr char kTerrainDisabledKey[] = "terrainDisabled";
    bool terrainDisabled() const noexcept { return terrainDisabled_; }
    void setTerrainDisabled(bool disabled);

private:
    void displayChanged();

    double scale_ = kDefaultScale;
    double centreLongitude_ = 0, centreLatitude_ = 0;
    bool panned_ = false, trackUp_ = false;
    double angle_ = 0;
    double latestValidLongitude_ = 0, latestValidLatitude_ = 0;
    Target target_;
    int widgetMask_ = 0;
    uint32_t filteredMask_ = kShownTypesMask;
    bool nightMode_ = false, terrainDisabled_ = false;
};
