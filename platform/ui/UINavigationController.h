#pragma once

#include <vector>

#include "platform/ui/UIContainerViewController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIToolbar.h"

// A stack of screens under a navigation bar; the top one is shown.
class UINavigationController : public UIContainerViewController {
public:
    explicit UINavigationController(Ref<UIViewController> rootViewController = nullptr);

    const std::vector<Ref<UIViewController>>& viewControllers() const noexcept { return childViewControllers(); }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers, bool animated = false);
    UIViewController* topViewController() const;
    // The presented screen of the top one, when there is one, else the top one.
    UIViewController* visibleViewController() const;
    void pushViewController(Ref<UIViewController> controller, bool animated);
    Ref<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<Ref<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<Ref<UIViewController>> popToViewController(UIViewController* controller, bool animated);

    UINavigationBar* navigationBar();
    UIToolbar* toolbar();
    bool isNavigationBarHidden() const noexcept { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isToolbarHidden() const noexcept { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // Forms let the keyboard go away on its own only where this answers NO.
    bool disablesAutomaticKeyboardDismissal() const override;

    void loadView() override;

protected:
    UIViewController* shownViewController() const override { return topViewController(); }
    void layoutContent() override;

private:

    Ref<UINavigationBar> navigationBar_;
    Ref<UIToolbar> toolbar_;
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
};
