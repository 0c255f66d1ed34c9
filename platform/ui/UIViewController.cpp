#include "platform/ui/UIViewController.h"

#include <algorithm>

#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWindow.h"

UIViewController::~UIViewController()
{
    for (const auto& child : children_)
        child->parent_ = nullptr;
    if (presented_)
        presented_->presenting_ = nullptr;
}

UIView* UIViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_)
            view_ = makeRef<UIView>(defaultViewFrame());
        viewDidLoad();
    }
    return view_.get();
}

void UIViewController::setView(Ref<UIView> view) { view_ = std::move(view); }

void UIViewController::loadView()
{
    auto view = makeRef<UIView>(defaultViewFrame());
    view->setBackgroundColor(UIColor::whiteColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(view);
}

CGRect UIViewController::defaultViewFrame() const { return UIScreen::mainScreen()->applicationFrame(); }

void UIViewController::beginAppearanceTransition(bool appearing)
{
    appearing_ = appearing;
    if (appearing)
        viewWillAppear(false);
    else
        viewWillDisappear(false);
}

void UIViewController::endAppearanceTransition()
{
    appeared_ = appearing_;
    if (appearing_)
        viewDidAppear(false);
    else
        viewDidDisappear(false);
}

void UIViewController::setTitle(Ref<NSString> title)
{
    title_ = std::move(title);
    if (navigationItem_)
        navigationItem_->setTitle(title_);
}

UINavigationItem* UIViewController::navigationItem()
{
    if (!navigationItem_) {
        navigationItem_ = makeRef<UINavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return navigationItem_.get();
}

UITabBarItem* UIViewController::tabBarItem()
{
    if (!tabBarItem_)
        tabBarItem_ = makeRef<UITabBarItem>(title_, nullptr, 0);
    return tabBarItem_.get();
}

void UIViewController::addChildViewController(Ref<UIViewController> child)
{
    if (!child || child->parent_ == this)
        return;
    child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController()
{
    UIViewController* parent = std::exchange(parent_, nullptr);
    if (!parent)
        return;
    Ref<UIViewController> keep(this);
    std::erase(parent->children_, keep);
}

UINavigationController* UIViewController::navigationController() const
{
    for (UIViewController* c = parent_; c; c = c->parent_)
        if (auto* navigation = dynamic_cast<UINavigationController*>(c))
            return navigation;
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const
{
    for (UIViewController* c = parent_; c; c = c->parent_)
        if (auto* tabs = dynamic_cast<UITabBarController*>(c))
            return tabs;
    return nullptr;
}

void UIViewController::presentViewController(Ref<UIViewController> controller, bool,
                                             const std::function<void()>& completion)
{
    if (!controller || presented_ || controller->presenting_)
        return;
    UIWindow* window = isViewLoaded() ? view()->window() : nullptr;
    presented_ = controller;
    controller->presenting_ = this;
    UIView* view = controller->view();
    CGRect screen = UIScreen::mainScreen()->applicationFrame();
    if (controller->modalStyle_ == UIModalPresentationFormSheet &&
        UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        view->setFrame({{CGRectGetMidX(screen) - 270, CGRectGetMidY(screen) - 310}, {540, 620}});
    else
        view->setFrame(screen);
    controller->beginAppearanceTransition(true);
    if (window)
        window->addSubview(Ref<UIView>(view));
    controller->endAppearanceTransition();
    if (completion)
        completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, const std::function<void()>& completion)
{
    // Called on the presented screen itself, its presenter does the work.
    if (!presented_ && presenting_) {
        presenting_->dismissViewControllerAnimated(animated, completion);
        return;
    }
    Ref<UIViewController> leaving = std::move(presented_);
    if (!leaving)
        return;
    if (leaving->presented_)
        leaving->dismissViewControllerAnimated(animated);
    leaving->beginAppearanceTransition(false);
    if (leaving->isViewLoaded())
        leaving->view()->removeFromSuperview();
    leaving->presenting_ = nullptr;
    leaving->endAppearanceTransition();
    if (completion)
        completion();
}

void UIViewController::presentModalViewController(Ref<UIViewController> controller, bool animated)
{
    presentViewController(std::move(controller), animated);
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }

bool UIViewController::respondsToEdgesForExtendedLayout() const { return UIDevice::currentDevice()->profile().os7; }

UIInterfaceOrientation UIViewController::interfaceOrientation() const
{
    return UIApplication::sharedApplication()->statusBarOrientation();
}

bool UIViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait;
}
