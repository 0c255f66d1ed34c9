#include "platform/ui/UISplitViewController.h"

#include "platform/ui/UIView.h"

void UISplitViewController::setViewControllers(std::vector<Ref<UIViewController>> controllers)
{
    for (const Ref<UIViewController>& old : {master_, detail_})
        if (old)
            old->removeFromParentViewController();
    master_ = controllers.size() > 0 ? controllers[0] : nullptr;
    detail_ = controllers.size() > 1 ? controllers[1] : nullptr;
    for (const Ref<UIViewController>& child : {master_, detail_})
        if (child)
            addChildViewController(child);
    if (isViewLoaded())
        layOut();
}

void UISplitViewController::loadView()
{
    setView(makeRef<UIView>(defaultViewFrame()));
    layOut();
}

void UISplitViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    layOut();
    for (const Ref<UIViewController>& child : {master_, detail_})
        if (child && child->view()->superview() == view())
            child->viewWillAppear(animated);
}

void UISplitViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation)
{
    layOut();
}

void UISplitViewController::layOut()
{
    const CGRect bounds = view()->bounds();
    const bool hide = bounds.size.width <= bounds.size.height;
    if (master_) {
        if (hide && !masterHidden_) {
            master_->view()->removeFromSuperview();
            masterButton_ = UIBarButtonItem::itemWithTitle(
                NSString::stringWithUTF8String("Master"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem* item) {
                    if (masterPopover_ && !masterPopover_->isPopoverVisible())
                        masterPopover_->presentPopoverFromBarButtonItem(item, UIPopoverArrowDirectionAny, true);
                });
            masterPopover_ = makeRef<UIPopoverController>(master_);
            if (delegate_)
                delegate_->splitViewController_willHideViewController(this, master_.get(), masterButton_.get(),
                                                                       masterPopover_.get());
        } else if (!hide && masterHidden_) {
            if (masterPopover_ && masterPopover_->isPopoverVisible())
                masterPopover_->dismissPopoverAnimated(false);
            if (delegate_)
                delegate_->splitViewController_willShowViewController(this, master_.get(), masterButton_.get());
            masterButton_.reset();
            masterPopover_.reset();
        }
    }
    masterHidden_ = hide;
    const double masterWidth = hide || !master_ ? 0 : kMasterWidth;
    if (master_ && !hide) {
        master_->view()->setFrame(CGRectMake(0, 0, masterWidth, bounds.size.height));
        view()->addSubview(master_->view());
    }
    if (detail_) {
        detail_->view()->setFrame(CGRectMake(masterWidth, 0, bounds.size.width - masterWidth, bounds.size.height));
        view()->addSubview(detail_->view());
    }
}
