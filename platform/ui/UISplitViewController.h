#pragma once

#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIViewController.h"

class UISplitViewController;

// Told when the master side leaves the screen (then reached through a bar
// button that opens it in a popover) and when it comes back.
class UISplitViewControllerDelegate {
public:
    virtual ~UISplitViewControllerDelegate() = default;
    virtual void splitViewController_willHideViewController(UISplitViewController*, UIViewController*,
                                                            UIBarButtonItem*, UIPopoverController*)
    {
    }
    virtual void splitViewController_willShowViewController(UISplitViewController*, UIViewController*,
                                                            UIBarButtonItem*)
    {
    }
};

// A master list beside a detail screen. In a landscape view the master
// (320 points wide) stands at the left of the detail; in a portrait view the
// detail takes the whole view and the master is hidden behind a bar button
// that opens it in a popover.
class UISplitViewController : public UIViewController {
public:
    static constexpr double kMasterWidth = 320;

    UISplitViewController() = default;

    // Master first, then detail.
    void setViewControllers(std::vector<Ref<UIViewController>> controllers);
    UIViewController* masterViewController() const noexcept { return master_.get(); }
    UIViewController* detailViewController() const noexcept { return detail_.get(); }
    UISplitViewControllerDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UISplitViewControllerDelegate* delegate) noexcept { delegate_ = delegate; }

    bool isMasterHidden() const noexcept { return masterHidden_; }
    // The bar button and popover of the hidden master (nil while it is shown).
    UIBarButtonItem* masterButton() const noexcept { return masterButton_.get(); }
    UIPopoverController* masterPopover() const noexcept { return masterPopover_.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;

private:
    // Shows or hides the master for the view's shape, telling the delegate.
    void layOut();

    Ref<UIViewController> master_;
    Ref<UIViewController> detail_;
    UISplitViewControllerDelegate* delegate_ = nullptr;
    bool masterHidden_ = false;
    Ref<UIBarButtonItem> masterButton_;
    Ref<UIPopoverController> masterPopover_;
};
