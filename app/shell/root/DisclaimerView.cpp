/*
 * Shows the disclaimer, either as a modal screen to be accepted at the start or as a page opened
 * from the menu. On the modal path agreeing stores a flag, dismisses the screen and schedules the
 * advert, while disagreeing calls the exit handler; once the flag is stored, a start goes straight
 * to the advert. Both uses share the same view code and differ in a flag that viewDidLoad reads to
 * remove the two bars.
 */
#include "app/shell/root/DisclaimerView.h"

#include <cstdlib>

#include "app/shell/SettingsController.h"
#include "app/shell/root/GraphicalAdvertController.h"
#include "app/shell/root/MainViewController.h"
#include "kit/ui/UIViewControllerExtras.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

std::function<void(int)>& exitHandler()
{
    // Allocated and never freed, because std::exit destroys static objects while the handler is
    // still running.
    static std::function<void(int)>& handler = *new std::function<void(int)>([](int status) { std::exit(status); });
    return handler;
}

}  // namespace

DisclaimerView* DisclaimerView::sharedController()
{
    // Never released: the menu's screen lives for the process.
    static DisclaimerView* const shared = [] {
        auto* made = new DisclaimerView();
        made->retain();  // kept for the process
        made->setTitle(localized("kDisclaimer"));
        made->tabBarItem()->setImage(UIImage::imageNamed("message.png"));
        // Has to be set before the view first loads, since viewDidLoad is where it takes effect.
        made->setHideTitles(true);
        return made;
    }();
    return shared;
}

// Does not turn on the hiding of the titles, as the bars hold the buttons for agreeing and
// disagreeing.
Ref<DisclaimerView> DisclaimerView::tempController()
{
    auto made = makeRef<DisclaimerView>();
    made->setTitle(localized("kDisclaimer"));
    return made;
}

// An empty handler puts the real exit back; storing it as it is would make disagree() throw.
void DisclaimerView::setExitHandler(std::function<void(int)> handler)
{
    exitHandler() = handler ? std::move(handler) : [](int status) { std::exit(status); };
}

void DisclaimerView::displayWhatIsNeededForController(UIViewController* root)
{
    // The temporary reference ends with the statement; after that the presenter's hold keeps the
    // screen alive.
    if (!SettingsController::boolForKey(kDisableDisclaimerKey))
        tempController()->displayForController(root);
    else
        presentAdvertIfNeeded(root);
}

void DisclaimerView::displayForController(UIViewController* controller)
{
    // Kept for agree(), which needs it for the advert after this screen is dismissed.
    presentingController_ = controller;
    controller->presentViewController(Ref<UIViewController>(this), true);
}

void DisclaimerView::presentAdvertIfNeeded(UIViewController* controller)
{
    // Captured by both delayed calls, so the controller is still alive when the delay is over.
    Ref<UIViewController> presenter(controller);
    if (auto* main = dynamic_cast<MainViewController*>(controller))
        NSRunLoop::mainRunLoop()->performAfterDelay([main, presenter] { main->displayAdverts(nullptr); }, kAdvertDelay);
    else
        NSRunLoop::mainRunLoop()->performAfterDelay(
            [presenter] { GraphicalAdvertController::sharedController()->presentModalIfEnabled(presenter.get()); },
            kAdvertDelay);
}

void DisclaimerView::agree()
{
    Ref<DisclaimerView> self(this);  // dismissing drops the presenter's hold
    // Accepted once is accepted for good; the settings screen can bring it back.
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithBool(true), nsString(kDisableDisclaimerKey));
    (void)defaults->synchronize();
    // Does not change the view on screen; it counts if the view is loaded again.
    hideTitles_ = true;
    UIViewControllerExtras::fixedDismissModal(this);
    // Reads a member after the dismissal, which is why the reference to itself is held until here.
    presentAdvertIfNeeded(presentingController_);
}

// If a replaced handler returns, the disclaimer stays up, as nothing here dismisses it.
void DisclaimerView::disagree() { exitHandler()(0); }

void DisclaimerView::loadView()
{
    auto view = makeRef<UIView>(defaultViewFrame());
    view->setBackgroundColor(UIColor::whiteColor());
    const CGRect bounds = view->bounds();
    const double bar = UINavigationBar::height;
    titleBar_ = makeRef<UINavigationBar>(CGRectMake(0, 0, bounds.size.width, bar));
    titleBar_->setBarStyle(UIBarStyleBlack);
    auto item = makeRef<UINavigationItem>();
    item->setTitle(localized("kDisclaimer"));
    titleBar_->setItems(item, nullptr);
    bottomBar_ = makeRef<UIToolbar>(CGRectMake(0, bounds.size.height - bar, bounds.size.width, bar));
    bottomBar_->setBarStyle(UIBarStyleBlack);
    // The buttons capture a bare pointer. A counted one would close a ring from controller to bar
    // to button and back, and none of them would be freed.
    bottomBar_->setItems({
        UIBarButtonItem::itemWithTitle(localized("kDisagree"), UIBarButtonItemStyleBordered,
                                       [this](UIBarButtonItem*) { disagree(); }),
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr),
        UIBarButtonItem::itemWithTitle(localized("kAgree"), UIBarButtonItemStyleDone,
                                       [this](UIBarButtonItem*) { agree(); }),
    });
    // Fills the space between the bars: with bars of 44 in a view 480 high it starts at 44 and is
    // 392 high, and viewDidLoad stretches it to 0 and 480 when the bars go.
    disclaimerView_ = makeRef<UITextView>(CGRectMake(0, bar, bounds.size.width, bounds.size.height - 2 * bar));
    disclaimerView_->setFont(UIFont::systemFontOfSize(15));
    disclaimerView_->setEditable(false);
    disclaimerView_->setDelegate(this);
    for (UIView* part : {static_cast<UIView*>(titleBar_.get()), static_cast<UIView*>(bottomBar_.get()),
                         static_cast<UIView*>(disclaimerView_.get())})
        view->addSubview(Ref<UIView>(part));
    setView(view);
}

void DisclaimerView::viewDidLoad()
{
    UIViewController::viewDidLoad();
    if (hideTitles_) {
        // The text takes the room of both bars.
        CGRect frame = disclaimerView_->frame();
        frame.origin.y -= titleBar_->frame().size.height;
        frame.size.height += titleBar_->frame().size.height + bottomBar_->frame().size.height;
        disclaimerView_->setFrame(frame);
        titleBar_->removeFromSuperview();
        bottomBar_->removeFromSuperview();
    }
    disclaimerView_->setText(localized("kDisclaimerText"));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

void DisclaimerView::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The setting belongs to the whole application, so viewWillDisappear has to undo it.
    UIApplication::sharedApplication()->setStatusBarHidden(true);
}

void DisclaimerView::viewWillDisappear(bool animated)
{
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    UIViewController::viewWillDisappear(animated);
}

void DisclaimerView::viewDidUnload()
{
    // Lets go of the parts made in loadView, which builds new ones if the view is needed again.
    titleBar_ = nullptr;
    bottomBar_ = nullptr;
    disclaimerView_ = nullptr;
    UIViewController::viewDidUnload();
}

bool DisclaimerView::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    // A phone stays in upright portrait, while a tablet may turn to any orientation.
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}
