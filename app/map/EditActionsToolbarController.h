#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class GPSView;

// The map's small edit toolbar: the waypoint search, the plan list, the map
// options, the data bar, edit mode (its button on a striped ground), the
// nearest airfield and clear-all, each acting on its map. The map's
// settings place its view; the next touch on the map takes it away. Main
// thread only.
class EditActionsToolbarController : public UIViewController {
public:
    static constexpr double kButtonSize = 44;

    // The shared map's.
    static EditActionsToolbarController* sharedController();
    explicit EditActionsToolbarController(GPSView& map);

    void waypoints(NSObject* sender);
    // The plan list's selection (installed by start-up), presented from the root screen.
    void route(NSObject* sender);
    void mapOptions(NSObject* sender);
    void toggleNavBar(NSObject* sender);
    void toggleEdit(NSObject* sender);
    void nearest(NSObject* sender);
    void clear(NSObject* sender);

    // The striped ground behind the edit button.
    UIView* getEditView();
    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const override { return true; }

private:
    void presentFromRoot(Ref<UIViewController> screen);

    GPSView& map_;
    Ref<UIView> editModeView_;
};
