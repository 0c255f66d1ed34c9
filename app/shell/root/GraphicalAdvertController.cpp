/*
 * Runs one shared screen that shows a product per segment and remembers whether it should come
 * back after start-up. loadView builds the controls from the product table, and viewDidLoad fills
 * the picture and address lists in the same order, so a segment's index picks from both. The
 * controller outlives its presentations, so viewWillAppear brings the bar, switch, picture and
 * status bar up to date before each showing. presentModal chooses the container by screen height,
 * and close works back from the controller's state to the one that was presented.
 */
#include "app/shell/root/GraphicalAdvertController.h"

#include "kit/ui/UIViewControllerExtras.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// A height of exactly 480 counts as short: 480 leads to the bare presentation, 568 to the one
// inside a navigation controller.
bool shortScreen() { return UIScreen::mainScreen()->bounds().size.height <= 480; }

// Shared by the read in isOn and the write in showAgainStateChanged, which must agree on the key.
BaseString* settingKey() { return BaseString::stringWithCString(GraphicalAdvertController::kShowAdvertAgainKey); }

// The maker's products, in segment order: their pictures in the bundle and their pages.
struct Product {
    const char* titleKey;
    const char* picture;
    const char* address;
};
// The row order is the index used everywhere: row 1 is segment 1, images_[1] and infoUrls_[1]. The
// titles and both lists are built by looping over this table, so a new row reaches them together.
constexpr Product kProducts[] = {
    {"kAdvertDesktop", "otherproduct_desktop.png", "https://pelindor.example/products/desktop"},
    {"kAdvertLogbook", "otherproduct_logbook.png", "https://pelindor.example/products/logbook"},
};

}  // namespace

GraphicalAdvertController* GraphicalAdvertController::sharedController()
{
    // Never released: the screen lives for the process once made.
    static GraphicalAdvertController* const shared = [] {
        auto* made = new GraphicalAdvertController();
        made->retain();  // kept for the process
        made->setTitle(localized("kAdvertCtrlTitle"));
        made->tabBarItem()->setImage(UIImage::imageNamed("otherproducts.png"));
        return made;
    }();
    return shared;
}

bool GraphicalAdvertController::isOn()
{
    return BaseUserDefaults::standardUserDefaults(1)->boolForKeyWithDefault(settingKey(), true);
}

void GraphicalAdvertController::presentModalIfEnabled(UIViewController* presenter)
{
    if (isOn())
        presentModal(presenter);
}

void GraphicalAdvertController::presentModal(UIViewController* presenter)
{
    // Without a presenter nothing happens.
    if (!presenter)
        return;
    if (shortScreen()) {
        presenter->presentViewController(Ref<UIViewController>(this), true);
        return;
    }
    // The wrapping gives this controller a navigationController(), which close() later uses to
    // find what to dismiss.
    auto navigation = makeRef<UINavigationController>(Ref<UIViewController>(this));
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    navigation->navigationBar()->setTranslucent(false);
    presenter->presentViewController(navigation, true);
}

void GraphicalAdvertController::tabSwitched(UISegmentedControl* sender)
{
    // With no segment selected the index is negative. With two pictures, 0 and 1 are taken, while
    // -1 or 2 leaves the present picture standing.
    const long index = sender->selectedSegmentIndex();
    if (index >= 0 && index < static_cast<long>(images_.size()))
        imageView_->setImage(images_[index]);
}

void GraphicalAdvertController::showMoreInfo()
{
    // The same range check as in tabSwitched, here against the addresses, so without a selection
    // nothing is opened.
    const long index = tabs_->selectedSegmentIndex();
    if (index < 0 || index >= static_cast<long>(infoUrls_.size()))
        return;
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(NSString::stringWithUTF8String(infoUrls_[index].c_str()).get()));
}

void GraphicalAdvertController::showAgainStateChanged(UISwitch* sender)
{
    // The store number and key have to match those in isOn, or turning the switch off would not
    // hold at the next start-up. synchronize writes the choice out at once.
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    settings->setBoolForKey(sender->isOn(), settingKey());
    settings->synchronize();
}

void GraphicalAdvertController::close()
{
    // Shown in a navigation controller of its own on tall screens: that one was presented.
    UIViewController* presented = navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    UIViewControllerExtras::fixedDismissModal(presented);
}

bool GraphicalAdvertController::prefersStatusBarHidden() const
{
    // A height of 480 hides the bar, 568 or 1024 does not. viewWillAppear applies the answer
    // itself and viewWillDisappear shows the bar again.
    return UIScreen::mainScreen()->bounds().size.height == 480;
}

void GraphicalAdvertController::loadView()
{
    auto view = makeRef<UIView>(defaultViewFrame());
    view->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
    // The controls are laid out for 320 points whatever the view's width; the toolbar alone
    // follows the view. Downwards they leave gaps of 10: tabs 10 to 42, picture 52 to 312, button
    // 322 to 362, switch row from 372 to 403.
    const double width = 320;
    std::vector<std::string> titles;
    for (const Product& product : kProducts)
        titles.push_back(localized(product.titleKey)->text());
    tabs_ = makeRef<UISegmentedControl>(titles);
    tabs_->setFrame(CGRectMake(10, 10, width - 20, 32));
    // Gives viewWillAppear a valid index for the first picture.
    tabs_->setSelectedSegmentIndex(0);
    tabs_->addTarget(this, [this](UIControl* sender) { tabSwitched(static_cast<UISegmentedControl*>(sender)); },
                     UIControlEventValueChanged);
    imageView_ = makeRef<UIImageView>(CGRectMake(10, 52, width - 20, 260));
    imageView_->setContentMode(UIViewContentModeScaleAspectFit);
    moreInfoButton_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    moreInfoButton_->setFrame(CGRectMake(10, 322, width - 20, 40));
    moreInfoButton_->setTitle(localized("kAdvertMoreInfo"), UIControlStateNormal);
    moreInfoButton_->addTarget(this, [this](UIControl*) { showMoreInfo(); }, UIControlEventTouchUpInside);
    auto showAgain = makeRef<UILabel>(CGRectMake(10, 372, width - 110, 31));
    showAgain->setText(localized("kAdvertShowAgain"));
    showAgain->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
    // The label ends at 10 + 210 = 220 and the switch starts at 320 - 94 = 226, leaving 6 points
    // between them.
    showAgainSwitch_ = makeRef<UISwitch>(CGRectMake(width - 94, 372, 79, 31));
    showAgainSwitch_->addTarget(this, [this](UIControl* sender) { showAgainStateChanged(static_cast<UISwitch*>(sender)); },
                                UIControlEventValueChanged);
    const CGRect bounds = view->bounds();
    toolbar_ = makeRef<UIToolbar>(CGRectMake(0, bounds.size.height - UIToolbar::height, bounds.size.width,
                                             UIToolbar::height));
    toolbar_->setBarStyle(UIBarStyleBlack);
    // The flexible top margin holds the bar to the lower edge when the view's height changes after
    // loading, as under a navigation bar.
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    doneButton_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { close(); });
    flexItem_ = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr);
    for (Ref<UIView> part : std::vector<Ref<UIView>>{tabs_, imageView_, moreInfoButton_, showAgain, showAgainSwitch_,
                                                     toolbar_})
        view->addSubview(part);
    setView(view);
}

void GraphicalAdvertController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Keeps the view from extending beneath the navigation bar, which would cover the tabs at the
    // top.
    if (respondsToEdgesForExtendedLayout())
        setEdgesForExtendedLayout(0);
    showToolbarForDevice();
    // The view can be loaded again after viewDidUnload, which leaves the lists alone; without
    // clearing, two products would become four entries.
    images_.clear();
    infoUrls_.clear();
    for (const Product& product : kProducts) {
        images_.push_back(UIImage::imageNamed(product.picture));
        infoUrls_.push_back(product.address);
    }
}

void GraphicalAdvertController::showToolbarForDevice()
{
    // A popover is closed from outside; a modal screen needs its done button.
    toolbar_->setHidden(isTablet());
    toolbar_->setItems(isTablet() ? std::vector<Ref<UIBarButtonItem>>{}
                                  : std::vector<Ref<UIBarButtonItem>>{flexItem_, doneButton_});
}

void GraphicalAdvertController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Repeated from viewDidLoad, because a view already loaded may be shown again under another
    // device profile.
    showToolbarForDevice();
    showAgainSwitch_->setOn(isOn());
    // Selecting a segment in code sends no event, so the picture is set here by hand; loadView
    // leaves the image view empty.
    tabSwitched(tabs_.get());
    UIApplication::sharedApplication()->setStatusBarHidden(prefersStatusBarHidden());
}

void GraphicalAdvertController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // The controls end at 403 and the toolbar is hidden on a tablet, so 460 points hold them.
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 460));
}

void GraphicalAdvertController::viewWillDisappear(bool animated)
{
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    UIViewController::viewWillDisappear(animated);
}

void GraphicalAdvertController::viewDidUnload()
{
    // Letting go of the controls lets the old view be freed; loadView makes new ones. Until then
    // the accessors return null.
    showAgainSwitch_ = nullptr;
    tabs_ = nullptr;
    imageView_ = nullptr;
    moreInfoButton_ = nullptr;
    doneButton_ = nullptr;
    flexItem_ = nullptr;
    toolbar_ = nullptr;
    UIViewController::viewDidUnload();
}

bool GraphicalAdvertController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}
