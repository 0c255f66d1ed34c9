#include "platform/ui/UINavigationController.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"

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
    transition(previous.get() == top ? nullptr : previous.get(), previous.get() == top ? nullptr : top);
}

void UINavigationController::pushViewController(Ref<UIViewController> controller, bool)
{
    if (!controller || controller->parentViewController() == this)
        return;
    Ref<UIViewController> previous = topViewController();
    addChildViewController(controller);
    transition(previous.get(), controller.get());
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool)
{
    if (viewControllers().size() < 2)
        return nullptr;
    Ref<UIViewController> leaving = topViewController();
    leaving->removeFromParentViewController();
    transition(leaving.get(), topViewController());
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
        transition(previous.get(), controller);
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
    if (UIViewController* top = topViewController())
        view()->insertSubview(Ref<UIView>(top->view()), 0);
    layoutContent();
}

void UINavigationController::transition(UIViewController* previous, UIViewController* top)
{
    bool onScreen = isViewLoaded() && view()->window();
    if (top && isViewLoaded())
        top->view();  // a screen loads before it hears of appearing
    if (previous && previous->isViewLoaded()) {
        if (onScreen)
            previous->beginAppearanceTransition(false);
        previous->view()->removeFromSuperview();
        if (onScreen)
            previous->endAppearanceTransition();
    }
    if (top && isViewLoaded()) {
        if (onScreen)
            top->beginAppearanceTransition(true);
        view()->insertSubview(Ref<UIView>(top->view()), 0);
        layoutContent();
        if (onScreen)
            top->endAppearanceTransition();
    }
    layoutContent();
}

void UINavigationController::layoutContent()
{
    std::size_t count = viewControllers().size();
    navigationBar_->setItems(count ? Ref<UINavigationItem>(viewControllers()[count - 1]->navigationItem()) : nullptr,
                             count > 1 ? Ref<UINavigationItem>(viewControllers()[count - 2]->navigationItem())
                                       : nullptr);
    if (!isViewLoaded())
        return;
    CGSize size = view()->bounds().size;
    CGFloat top = navigationBarHidden_ ? 0 : UINavigationBar::height;
    CGFloat bottom = toolbarHidden_ ? 0 : UIToolbar::height;
    navigationBar_->setFrame({{0, 0}, {size.width, UINavigationBar::height}});
    navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    toolbar_->setFrame({{0, size.height - UIToolbar::height}, {size.width, UIToolbar::height}});
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    if (UIViewController* controller = topViewController()) {
        controller->view()->setFrame({{0, top}, {size.width, size.height - top - bottom}});
        controller->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
}

void UINavigationController::viewWillAppear(bool)
{
    if (UIViewController* top = topViewController())
        top->beginAppearanceTransition(true);
}

void UINavigationController::viewDidAppear(bool)
{
    if (UIViewController* top = topViewController())
        top->endAppearanceTransition();
}

void UINavigationController::viewWillDisappear(bool)
{
    if (UIViewController* top = topViewController())
        top->beginAppearanceTransition(false);
}

void UINavigationController::viewDidDisappear(bool)
{
    if (UIViewController* top = topViewController())
        top->endAppearanceTransition();
}
