#include "platform/ui/UINavigationController.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UINavigationItem.h"

UINavigationController::UINavigationController(Ref<UIViewController> rootViewController)
    : navigationBar_(makeRef<UINavigationBar>()), toolbar_(makeRef<UIToolbar>())
{
    navigationBar_->setBackAction([this] { popViewControllerAnimated(true); });
    toolbar_->setHidden(true);
    if (rootViewController)
        addChildViewController(std::move(rootViewController));
}

UIViewController* UINavigationController::topViewController() const
{
    return viewControllers().empty() ? nullptr : viewControllers().back().get();
}

UIViewController* UINavigationController::visibleViewController() const
{
    UIViewController* top = topViewController();
    return top && top->presentedViewController() ? top->presentedViewController() : top;
}

void UINavigationController::setViewControllers(std::vector<Ref<UIViewController>> controllers, bool)
{
    Ref<UIViewController> previous = topViewController();
    while (!viewControllers().empty())
        viewControllers().back()->removeFromParentViewController();
    for (auto& controller : controllers)
        addChildViewController(std::move(controller));
    UIViewController* top = topViewController();
    showChild(previous.get(), top);
}

void UINavigationController::pushViewController(Ref<UIViewController> controller, bool)
{
    if (!controller || controller->parentViewController() == this)
        return;
    Ref<UIViewController> previous = topViewController();
    addChildViewController(controller);
    showChild(previous.get(), controller.get());
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool)
{
    if (viewControllers().size() < 2)
        return nullptr;
    Ref<UIViewController> leaving = topViewController();
    leaving->removeFromParentViewController();
    showChild(leaving.get(), topViewController());
    return leaving;
}

std::vector<Ref<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (viewControllers().empty())
        return {};
    return popToViewController(viewControllers().front().get(), animated);
}

std::vector<Ref<UIViewController>> UINavigationController::popToViewController(UIViewController* controller, bool)
{
    std::vector<Ref<UIViewController>> popped;
    if (!controller || controller->parentViewController() != this)
        return popped;
    Ref<UIViewController> previous = topViewController();
    while (topViewController() != controller) {
        popped.insert(popped.begin(), Ref<UIViewController>(topViewController()));
        topViewController()->removeFromParentViewController();
    }
    if (!popped.empty())
        showChild(previous.get(), controller);
    return popped;
}

UINavigationBar* UINavigationController::navigationBar() { return navigationBar_.get(); }

UIToolbar* UINavigationController::toolbar() { return toolbar_.get(); }

void UINavigationController::setNavigationBarHidden(bool hidden, bool)
{
    navigationBarHidden_ = hidden;
    navigationBar_->setHidden(hidden);
    layoutContent();
}

void UINavigationController::setToolbarHidden(bool hidden, bool)
{
    toolbarHidden_ = hidden;
    toolbar_->setHidden(hidden);
    layoutContent();
}

bool UINavigationController::disablesAutomaticKeyboardDismissal() const
{
    return modalPresentationStyle() == UIModalPresentationFormSheet;
}

void UINavigationController::loadView()
{
    UIViewController::loadView();
    view()->addSubview(navigationBar_);
    view()->addSubview(toolbar_);
    showChild(nullptr, topViewController());
}

void UINavigationController::layoutContent()
{
    std::size_t count = viewControllers().size();
    navigationBar_->setItems(count ? Ref<UINavigationItem>(viewControllers()[count - 1]->navigationItem()) : nullptr,
                             count > 1 ? Ref<UINavigationItem>(viewControllers()[count - 2]->navigationItem())
                                       : nullptr);
    if (!isViewLoaded())
        return;
    layoutBar(navigationBar_.get(), UINavigationBar::height, UIBarEdge::top);
    layoutBar(toolbar_.get(), UIToolbar::height, UIBarEdge::bottom);
    layoutShownView(navigationBarHidden_ ? 0 : UINavigationBar::height, toolbarHidden_ ? 0 : UIToolbar::height);
}
