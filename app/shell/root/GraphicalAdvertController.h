// The other-products screen: one segment per product of the maker, its
// picture, a button that opens its page outside the application, and a switch
// ("showAdvertAgain") deciding whether the screen comes again after start-up.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class GraphicalAdvertController : public UIViewController {
public:
    static constexpr char kShowAdvertAgainKey[] = "showAdvertAgain";

    // Titled "kAdvertCtrlTitle", tab image "otherproducts.png".
    static GraphicalAdvertController* sharedController();
    // The setting "showAdvertAgain", on when never written.
    static bool isOn();

    void presentModalIfEnabled(UIViewController* presenter);
    // Presented modally over the presenter: inside a black navigation bar on
    // screens taller than 480 points, bare on a 480-point phone.
    void presentModal(UIViewController* presenter);
    void tabSwitched(UISegmentedControl* sender);
    void showMoreInfo();
    void showAgainStateChanged(UISwitch* sender);
    void close();
    bool prefersStatusBarHidden() const;

    UISwitch* showAgainSwitch() const noexcept { return showAgainSwitch_.get(); }
    UISegmentedControl* tabs() const noexcept { return tabs_.get(); }
    UIImageView* imageView() const noexcept { return imageView_.get(); }
    UIButton* moreInfoButton() const noexcept { return moreInfoButton_.get(); }
    UIBarButtonItem* doneButton() const noexcept { return doneButton_.get(); }
    UIToolbar* toolbar() const noexcept { return toolbar_.get(); }
    const std::vector<Ref<UIImage>>& images() const noexcept { return images_; }
    const std::vector<std::string>& infoUrls() const noexcept { return infoUrls_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    GraphicalAdvertController() = default;

private:
    // Hidden on a tablet, else holding the done button.
    void showToolbarForDevice();

    Ref<UISwitch> showAgainSwitch_;
    Ref<UISegmentedControl> tabs_;
    Ref<UIImageView> imageView_;
    Ref<UIButton> moreInfoButton_;
    Ref<UIBarButtonItem> doneButton_, flexItem_;
    Ref<UIToolbar> toolbar_;
    std::vector<Ref<UIImage>> images_;
    std::vector<std::string> infoUrls_;
};
