// The disclaimer: at start-up (unless "disableDisclaimer" is on) a form the
// user accepts or refuses, refusing ending the application and accepting
// turning "disableDisclaimer" on; from the
// configuration menu the same text without its bars. Either way start-up
// goes on to the other-products screen. Main thread only.
#pragma once

#include <functional>

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UITextViewDelegate.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class DisclaimerView : public UIViewController, public UITextViewDelegate {
public:
    static constexpr char kDisableDisclaimerKey[] = "disableDisclaimer";
    // How long after the root screen is installed the other-products step runs, in seconds.
    static constexpr double kAdvertDelay = 2.0;

    // The menu's instance: no bars, tab image "message.png".
    static DisclaimerView* sharedController();
    // A new start-up form with its title and bottom bars.
    static Ref<DisclaimerView> tempController();
    // The start-up step over the root screen.
    static void displayWhatIsNeededForController(UIViewController* root);
    // The other-products step, 2 seconds later: the tablet main screen's own
    // advert action, else the other-products screen presented over the controller.
    static void presentAdvertIfNeeded(UIViewController* controller);
    // What refusing ends the process with (std::exit unless replaced).
    static void setExitHandler(std::function<void(int)> handler);

    void displayForController(UIViewController* controller);
    void agree();
    void disagree();

    bool hideTitles() const noexcept { return hideTitles_; }
    void setHideTitles(bool hide) noexcept { hideTitles_ = hide; }
    UINavigationBar* titleBar() const noexcept { return titleBar_.get(); }
    UIToolbar* bottomBar() const noexcept { return bottomBar_.get(); }
    UITextView* disclaimerView() const noexcept { return disclaimerView_.get(); }
    UIViewController* presentingController() const noexcept { return presentingController_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    bool textViewShouldBeginEditing(UITextView*) override { return false; }

    DisclaimerView() = default;

private:
    bool hideTitles_ = false;
    Ref<UINavigationBar> titleBar_;
    Ref<UIToolbar> bottomBar_;
    Ref<UITextView> disclaimerView_;
    UIViewController* presentingController_ = nullptr;
};
