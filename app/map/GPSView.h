#pragma once

#include <vector>

#include "app/map/BitmapSet.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"

// The shared moving-map view, as far as the recorded-flight replay and the
// aircraft profiles use it: the replay toolbar it hosts, its player button,
// the flight path it draws behind the aircraft and the aircraft's symbol.
// Main thread only.
class GPSView : public UIView {
public:
    struct PathPoint {
        double latitude, longitude;
    };

    static GPSView* sharedView();

    // Shows the replay toolbar's view on the map; the player button follows
    // (updatePlayerButton).
    void setReplayToolbar(Ref<UIView> toolbar);
    UIView* replayToolbar() const noexcept { return replayToolbar_.get(); }
    // Removes the replay toolbar's view and hides the player button.
    void hideReplayToolbar();
    // Shows the player button while the replay toolbar is active; with
    // `restart` the flight path's time stamp starts again.
    void updatePlayerButton(bool restart = false);
    UIButton* playerButton() const noexcept { return playerButton_.get(); }

    const std::vector<PathPoint>& flightPath() const noexcept { return flightPath_; }
    void addFlightPathPoint(PathPoint point);
    // Empties the drawn flight path.
    void clearFlightPath();
    // Restarts with each replay; counts the restarts.
    int flightPathTimeStamp() const noexcept { return flightPathTimeStamp_; }

    // Takes the aircraft symbol of the shared symbol set again and redraws.
    void updatePlaneWidget();
    BitmapSet* planeSymbolSet() const noexcept { return planeSymbolSet_.get(); }

private:
    GPSView();

    Ref<UIView> replayToolbar_;
    Ref<UIButton> playerButton_;
    std::vector<PathPoint> flightPath_;
    int flightPathTimeStamp_ = 0;
    Ref<BitmapSet> planeSymbolSet_;
};
