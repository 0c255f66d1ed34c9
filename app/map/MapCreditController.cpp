/*
 * Builds a screen that shows a title and a read-only text. The factory only stores both; loadView
 * creates the text view, and viewDidLoad then fills it, so the text view must exist by then.
 */
#include "app/map/MapCreditController.h"

#include "platform/foundation/NSString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UITextView.h"

Ref<MapCreditController> MapCreditController::tempControllerWithTitle(const std::string& title,
                                                                      const std::string& credits)
{
    auto controller = makeRef<MapCreditController>();
    controller->setTitle(NSString::stringWithUTF8String(title.c_str()));
    controller->theCredits_ = credits;
    return controller;
}

void MapCreditController::loadView()
{
    UIViewController::loadView();
    view()->setBackgroundColor(UIColor::whiteColor());
    creditsView_ = makeRef<UITextView>(view()->bounds());
    creditsView_->setEditable(false);
    creditsView_->setFont(UIFont::systemFontOfSize(14));
    creditsView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(creditsView_);
}

void MapCreditController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Passed with its length, so a zero byte doesn't end the credits, while the title stops at its
    // first one.
    creditsView_->setText(NSString::stringWithBytes(theCredits_.data(), theCredits_.size()));
    // Only on the iPad does the controller set a size for a popover.
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}
