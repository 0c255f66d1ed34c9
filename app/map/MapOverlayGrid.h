#pragma once

#include <optional>
#include <string>
#include <vector>

// What the map manager asks of the geo-grid renderer that draws airspaces,
// waypoints and other symbols over the raster tiles. The renderer's owner
// hands the manager its grid (MapManager::setOverlayGrid); until then the
// manager draws tiles and charts only.
class MapOverlayGrid {
public:
    // One airspace found at a point, as the map's touch handling shows it.
    struct Airspace {
        std::string zoneClass;
        std::string zoneName;
        std::string zoneLower;
        std::string zoneUpper;
    };

    virtual ~MapOverlayGrid() = default;

    // The next visible-area update lays the cells out again even unmoved.
    virtual void resetLastPosition() = 0;
    // Drops every cell.
    virtual void clearAll() = 0;
    // Renders the cells again; with `dropImages` their pictures go first.
    virtual void reloadCells(bool dropImages) = 0;
    // The aircraft's altitude in feet, which picks the airspaces shown.
    virtual void setCurrentAltitude(double feet) = 0;
    // Lays the cells out for the centre, scale (points per arc-minute) and
    // the view's centre point; with `onlyIfMoved` nothing when unmoved.
    virtual void updateVisibleArea(double longitude, double latitude, double scale, double centerX, double centerY,
                                   bool onlyIfMoved) = 0;
    // Turns every label to the display angle in degrees.
    virtual void setLabelsRotation(double degrees) = 0;
    // The airspaces of the cell containing the point; nothing when no cell
    // contains it.
    virtual std::optional<std::vector<Airspace>> airspacesAtPoint(double latitude, double longitude) = 0;
};
