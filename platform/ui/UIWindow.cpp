/*
 * Ties a window's life to the shared application's window list and shows one root controller's
 * view inside it. The root view is placed in the screen's application frame both when the
 * controller is set and after a rotation.
 */
#include "platform/ui/UIWindow.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"

UIWindow::UIWindow(CGRect frame) : UIView(frame)
{
    setHidden(true);
    UIApplication::sharedApplication()->registerWindow(this);
}

UIWindow::~UIWindow() { UIApplication::sharedApplication()->unregisterWindow(this); }

void UIWindow::setRootViewController(Ref<UIViewController> controller)
{
    if (rootViewController_ == controller)
        return;
    // The isViewLoaded check keeps view() from loading the outgoing controller's view merely to
    // remove it.
    if (rootViewController_ && rootViewController_->isViewLoaded())
        rootViewController_->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (!rootViewController_)
        return;
    UIView* view = rootViewController_->view();
    view->setFrame(UIScreen::mainScreen()->applicationFrame());
    // The transition opens before the view joins the window and closes after it, so the
    // controller's appearance callbacks surround the insertion.
    rootViewController_->beginAppearanceTransition(true);
    addSubview(Ref<UIView>(view));
    rootViewController_->endAppearanceTransition();
}

void UIWindow::makeKeyAndVisible()
{
    setHidden(false);
    UIApplication::sharedApplication()->setKeyWindow(this);
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow() == this; }

void UIWindow::screenDidRotate()
{
    setFrame(UIScreen::mainScreen()->bounds());
    if (rootViewController_ && rootViewController_->isViewLoaded())
        rootViewController_->view()->setFrame(UIScreen::mainScreen()->applicationFrame());
}
