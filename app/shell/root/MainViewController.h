// The tablet's one screen: the moving map alone or beside two or four
// instrument modules of the registry, under a black toolbar of picture
// buttons whose menus open in popovers anchored at the buttons. Other screens
// present themselves over it and dismiss its popovers through the shared
// instance. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class MainViewController : public UIViewController {
public:
    static constexpr char kDisplayModeKey[] = "IPAD_DISPLAY_MODE";
    static constexpr char k3DActiveKey[] = "3DActive";

    // Made on first use, never released.
    static MainViewController* sharedMainViewController();

    // Lays the screen out again for the current mode.
    void refreshLayout(NSObject* sender);
    // The layout toggle: map alone, then map with two instruments, stored under "IPAD_DISPLAY_MODE".
    void updateLayout(NSObject* sender);
    void toggle3DView(NSObject* sender);
    void setLayoutForMode(int mode);
    void setupToolbar();

    // Popover actions.
    void displayMapOptions(NSObject* sender);
    void displayInstruments(NSObject* sender);
    void displayTime(NSObject* sender);
    // The waypoint selector, choosing for the map.
    void waypoints(NSObject* sender);
    void displayTools(NSObject* sender);
    void displayWeather(NSObject* sender);
    // Nothing unless the other-products screen is to be shown again.
    void displayAdverts(NSObject* sender);
    void displayConfiguration(NSObject* sender);
    void dismissAllPopovers();
    // The three-finger swipe to the left: lays the notepad over the screen.
    void showScratchView(NSObject* sender);

    int displayMode() const noexcept { return displayMode_; }
    bool show3DView() const noexcept { return show3DView_; }
    double yExtraSpace() const noexcept { return yExtraSpace_; }
    UIToolbar* mainToolbar() const noexcept { return mainToolbar_.get(); }
    const std::vector<std::string>& instrumentsList() const noexcept { return instrumentsList_; }
    UIPopoverController* mapOptionsPopOver() const noexcept { return mapOptionsPopOver_.get(); }
    UIPopoverController* instrumentsPopOver() const noexcept { return instrumentsPopOver_.get(); }
    UIPopoverController* timePopOver() const noexcept { return timePopOver_.get(); }
    UIPopoverController* toolPopOver() const noexcept { return toolPopOver_.get(); }
    UIPopoverController* weatherPopOver() const noexcept { return weatherPopOver_.get(); }
    UIPopoverController* configurationPopOver() const noexcept { return configurationPopOver_.get(); }
    UIPopoverController* advertPopOver() const noexcept { return advertPopOver_.get(); }
    UIBarButtonItem* toggleViewButton() const noexcept { return toggleViewButton_.get(); }
    UIBarButtonItem* mapButton() const noexcept { return mapButton_.get(); }
    UIBarButtonItem* clearButton() const noexcept { return clearButton_.get(); }
    UIBarButtonItem* waypointsButton() const noexcept { return waypointsButton_.get(); }
    UIBarButtonItem* nearbyButton() const noexcept { return nearbyButton_.get(); }
    UIBarButtonItem* instrumentsButton() const noexcept { return instrumentsButton_.get(); }
    UIBarButtonItem* timeButton() const noexcept { return timeButton_.get(); }
    UIBarButtonItem* weatherButton() const noexcept { return weatherButton_.get(); }
    UIBarButtonItem* toolsButton() const noexcept { return toolsButton_.get(); }
    UIBarButtonItem* configurationButton() const noexcept { return configurationButton_.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;

    MainViewController();

private:
    void makeButtons();
    void layoutWithoutThreeD(int mode);
    // The 3D view in the map's place: alone (mode 0) or over the active route
    // and the map (mode 1), with the map's data bar along its bottom.
    void layoutWithThreeD(int mode, UIView* databar);
    bool isLandscape() const;
    // The places of modes 0 and 1, shared by the layouts with and without
    // the 3D view: the whole screen, the main module, the two beside it.
    enum class Place { full, main, first, second };
    CGRect place(Place which) const;
    void setFullscreenLayout(UIViewController* main, UIView* databar);
    void setLayoutWithMainInstrument(UIViewController* main, UIViewController* secondary1,
                                     UIViewController* secondary2, UIView* databar);
    // The bar keeps its height along the bottom edge of the frame.
    void embedDatabar(UIView* databar, CGRect frame);
    void rebuildInstrumentsList();
    // Sets the frame, adds the module's view, tells it it appears (and, with `appeared`, that it has).
    void embed(UIViewController* module, CGRect frame, bool appeared);
    // The popover in `field`, made on first use around `content` (with a size when given), shown from the button.
    void showPopover(Ref<UIPopoverController>& field, Ref<UIViewController> content, const CGSize* size,
                     UIBarButtonItem* anchor);

    int displayMode_ = 0;
    bool show3DView_ = false;
    double yExtraSpace_ = 0;
    Ref<UIToolbar> mainToolbar_;
    std::vector<std::string> instrumentsList_;
    // The modules on screen: the time log comes in a navigation controller made for the layout.
    std::vector<Ref<UIViewController>> embedded_;
    Ref<UIPopoverController> mapOptionsPopOver_, instrumentsPopOver_, timePopOver_, toolPopOver_, weatherPopOver_, configurationPopOver_,
        advertPopOver_;
    Ref<UIBarButtonItem> toggleViewButton_, mapButton_, clearButton_, waypointsButton_, nearbyButton_,
        instrumentsButton_, timeButton_, weatherButton_, toolsButton_, configurationButton_;
};
