#pragma once

#include <vector>

#include "platform/ui/UIContainerViewController.h"
#include "platform/ui/UITabBar.h"

// Screens side by side behind a tab bar; the selected one is shown.
class UITabBarController : public UIContainerViewController {
public:
    UITabBarController();

    const std::vector<Ref<UIViewController>>& viewControllers() const noexcept { return childViewControllers(); }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers, bool animated = false);
    const std::vector<Ref<UIViewController>>& customizableViewControllers() const noexcept { return customizable_; }
    void setCustomizableViewControllers(std::vector<Ref<UIViewController>> controllers)
    {
        customizable_ = std::move(controllers);
    }
    // -1 with no screens.
    long selectedIndex() const noexcept { return selectedIndex_; }
    void setSelectedIndex(long index);
    UIViewController* selectedViewController() const;
    UITabBar* tabBar() const noexcept { return tabBar_.get(); }

    void loadView() override;

protected:
    UIViewController* shownViewController() const override { return selectedViewController(); }
    void layoutContent() override;

private:
    void show(UIViewController* previous, UIViewController* selected);

    Ref<UITabBar> tabBar_;
    std::vector<Ref<UIViewController>> customizable_;
    long selectedIndex_ = -1;
};
