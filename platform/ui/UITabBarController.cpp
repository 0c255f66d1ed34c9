#include "platform/ui/UITabBarController.h"

#include "platform/ui/UIWindow.h"

UITabBarController::UITabBarController() : tabBar_(makeRef<UITabBar>())
{
    tabBar_->setSelectAction([this](std::size_t index) { setSelectedIndex(static_cast<long>(index)); });
}

void UITabBarController::setViewControllers(std::vector<Ref<UIViewController>> controllers, bool)
{
    Ref<UIViewController> previous = selectedViewController();
    while (!viewControllers().empty())
        viewControllers().back()->removeFromParentViewController();
    std::vector<Ref<UITabBarItem>> items;
    for (auto& controller : controllers) {
        items.emplace_back(controller->tabBarItem());
        addChildViewController(std::move(controller));
    }
    tabBar_->setItems(std::move(items));
    customizable_ = viewControllers();
    selectedIndex_ = viewControllers().empty() ? -1 : 0;
    show(previous.get(), selectedViewController());
}

void UITabBarController::setSelectedIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(viewControllers().size()) || index == selectedIndex_)
        return;
    UIViewController* previous = selectedViewController();
    selectedIndex_ = index;
    show(previous, selectedViewController());
}

UIViewController* UITabBarController::selectedViewController() const
{
    return selectedIndex_ < 0 ? nullptr : viewControllers()[static_cast<std::size_t>(selectedIndex_)].get();
}

void UITabBarController::loadView()
{
    UIViewController::loadView();
    view()->addSubview(tabBar_);
    show(nullptr, selectedViewController());
}

void UITabBarController::show(UIViewController* previous, UIViewController* selected)
{
    tabBar_->setSelectedItem(selected ? selected->tabBarItem() : nullptr);
    if (!isViewLoaded())
        return;
    bool onScreen = view()->window() != nullptr;
    if (previous && previous != selected && previous->isViewLoaded()) {
        if (onScreen)
            previous->beginAppearanceTransition(false);
        previous->view()->removeFromSuperview();
        if (onScreen)
            previous->endAppearanceTransition();
    }
    CGSize size = view()->bounds().size;
    tabBar_->setFrame({{0, size.height - UITabBar::height}, {size.width, UITabBar::height}});
    tabBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    if (!selected || selected == previous)
        return;
    if (onScreen)
        selected->beginAppearanceTransition(true);
    selected->view()->setFrame({{0, 0}, {size.width, size.height - UITabBar::height}});
    selected->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->insertSubview(Ref<UIView>(selected->view()), 0);
    if (onScreen)
        selected->endAppearanceTransition();
}

void UITabBarController::viewWillAppear(bool)
{
    if (UIViewController* selected = selectedViewController())
        selected->beginAppearanceTransition(true);
}

void UITabBarController::viewDidAppear(bool)
{
    if (UIViewController* selected = selectedViewController())
        selected->endAppearanceTransition();
}

void UITabBarController::viewWillDisappear(bool)
{
    if (UIViewController* selected = selectedViewController())
        selected->beginAppearanceTransition(false);
}

void UITabBarController::viewDidDisappear(bool)
{
    if (UIViewController* selected = selectedViewController())
        selected->endAppearanceTransition();
}
