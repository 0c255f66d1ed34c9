#include "platform/ui/UITabBarController.h"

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
    showChild(previous, selected);
}

void UITabBarController::layoutContent()
{
    if (!isViewLoaded())
        return;
    layoutBar(tabBar_.get(), UITabBar::height, UIBarEdge::bottom);
    layoutShownView(0, UITabBar::height);
}
