#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIView.h"

class UINavigationController;
class UITabBarController;

enum UIModalPresentationStyle : int {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet = 1,
    UIModalPresentationFormSheet = 2,
};

// Owns one screen's view, loaded on first use, and hears when it comes and goes.
class UIViewController : public UIResponder {
public:
    UIViewController() = default;
    ~UIViewController() override;

    // Loads the view on first use (loadView, then viewDidLoad).
    UIView* view();
    bool isViewLoaded() const noexcept { return static_cast<bool>(view_); }
    void setView(Ref<UIView> view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning() {}
    // Containers call these around showing or hiding the view.
    void beginAppearanceTransition(bool appearing);
    void endAppearanceTransition();
    bool isAppearing() const noexcept { return appeared_; }

    NSString* title() const noexcept { return title_.get(); }
    virtual void setTitle(Ref<NSString> title);
    UINavigationItem* navigationItem();
    UITabBarItem* tabBarItem();

    UIViewController* parentViewController() const noexcept { return parent_; }
    const std::vector<Ref<UIViewController>>& childViewControllers() const noexcept { return children_; }
    void addChildViewController(Ref<UIViewController> child);
    void removeFromParentViewController();
    UINavigationController* navigationController() const;
    UITabBarController* tabBarController() const;

    // Modal presentation: the presented screen covers the window (a form sheet
    // a centred 540 × 620 area on a tablet) until dismissed.
    void presentViewController(Ref<UIViewController> controller, bool animated,
                               const std::function<void()>& completion = {});
    void dismissViewControllerAnimated(bool animated, const std::function<void()>& completion = {});
    void presentModalViewController(Ref<UIViewController> controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    UIViewController* presentedViewController() const noexcept { return presented_.get(); }
    UIViewController* presentingViewController() const noexcept { return presenting_; }
    // The probe for presentingViewController, which systems before version 5 lack; every profile has it.
    bool respondsToPresentingViewController() const noexcept { return true; }
    UIModalPresentationStyle modalPresentationStyle() const noexcept { return modalStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) noexcept { modalStyle_ = style; }

    // Whether the keyboard stays while no text input is active: by default in form sheets only.
    virtual bool disablesAutomaticKeyboardDismissal() const { return modalStyle_ == UIModalPresentationFormSheet; }

    CGSize contentSizeForViewInPopover() const noexcept { return popoverSize_; }
    void setContentSizeForViewInPopover(CGSize size) noexcept { popoverSize_ = size; }
    bool wantsFullScreenLayout() const noexcept { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool wants) noexcept { wantsFullScreenLayout_ = wants; }
    // The probe for setEdgesForExtendedLayout:, answered on systems of version 7.
    bool respondsToEdgesForExtendedLayout() const;
    unsigned edgesForExtendedLayout() const noexcept { return extendedEdges_; }
    void setEdgesForExtendedLayout(unsigned edges) noexcept { extendedEdges_ = edges; }

    UIInterfaceOrientation interfaceOrientation() const;
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const;
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation) {}
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation) {}

protected:
    // The frame a new view gets: the screen's application frame.
    CGRect defaultViewFrame() const;
    // Containers keep their children's parent pointer.
    void setParent(UIViewController* parent) noexcept { parent_ = parent; }

private:
    Ref<UIView> view_;
    Ref<NSString> title_;
    Ref<UINavigationItem> navigationItem_;
    Ref<UITabBarItem> tabBarItem_;
    UIViewController* parent_ = nullptr;
    std::vector<Ref<UIViewController>> children_;
    Ref<UIViewController> presented_;
    UIViewController* presenting_ = nullptr;
    UIModalPresentationStyle modalStyle_ = UIModalPresentationFullScreen;
    CGSize popoverSize_{320, 1100};
    bool wantsFullScreenLayout_ = false;
    unsigned extendedEdges_ = 15;
    bool appeared_ = false;
    bool appearing_ = false;
};
