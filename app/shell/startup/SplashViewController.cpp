/*
 * Shows the launch screen while one queued operation loads the application's data, then hands over
 * on the main thread. viewWillAppear lays the screen out and viewDidAppear starts the operation.
 * Progress reaches the bar and label as notifications delivered on the main thread, whether posted
 * here or by a loading step. After the last message loadControllers stops listening and calls the
 * hand-over. Layout changes are steps added to the present frames, so the code remembers which
 * orientation it last laid out.
 */
#include "app/shell/startup/SplashViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"

namespace {

bool isTablet()
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

// Both upright orientations share one layout. Any other value, an unknown one included, is laid
// out as landscape.
bool isPortrait(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
}

// Positive offsets move down and negative ones up. The offset is added to the present position, so
// repeated calls add up.
void moveDown(UIView* view, CGFloat offset)
{
    CGRect frame = view->frame();
    frame.origin.y += offset;
    view->setFrame(frame);
}

}  // namespace

Ref<SplashViewController> SplashViewController::createController(Loading loading)
{
    // The constructor is private, so the object is made here with new rather than through makeRef.
    return Ref<SplashViewController>(new SplashViewController(std::move(loading)));
}

SplashViewController::~SplashViewController()
{
    // The observer holds a plain pointer to this screen, so it must be gone before the members
    // are.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // There is no queue until the screen has appeared.
    if (aQueue_)
        aQueue_->waitUntilAllOperationsAreFinished();
}

void SplashViewController::loadView()
{
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    auto view = makeRef<UIView>(bounds);
    view->setBackgroundColor(UIColor::blackColor());
    imageView_ = makeRef<UIImageView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    view->addSubview(imageView_);

    const CGFloat groupWidth = 300;
    // On a screen of 320 by 480 points the group sits at x (320 - 300) / 2 = 10 and y 480 - 120 =
    // 360.
    progressGroup_ = makeRef<UIView>(
        CGRectMake((bounds.size.width - groupWidth) / 2, bounds.size.height - 120, groupWidth, 40));
    progressView_ = makeRef<UIProgressView>(CGRectMake(0, 0, groupWidth, 10));
    // The text begins 4 points under the bar, which ends at 10, and itself ends at 36, inside the
    // group's 40.
    progressLabel_ = makeRef<UILabel>(CGRectMake(0, 14, groupWidth, 22));
    progressLabel_->setTextColor(UIColor::whiteColor());
    progressGroup_->addSubview(progressView_);
    progressGroup_->addSubview(progressLabel_);
    view->addSubview(progressGroup_);

    versionLabel_ = makeRef<UILabel>(CGRectMake(0, bounds.size.height - 60, bounds.size.width, 20));
    versionLabel_->setTextColor(UIColor::whiteColor());
    view->addSubview(versionLabel_);
    setView(view);
}

void SplashViewController::viewWillAppear(bool)
{
    setupSplashUIWithOrientationChange(false, false);
}

void SplashViewController::viewDidAppear(bool)
{
    viewDidAppear_ = true;
    // The operation works on its own copy of the steps, so the queue's thread does not read the
    // member.
    const Loading loading = loading_;
    // The controller waits for its queue before it goes, so the operation
    // holds it without a reference (its last reference must not end on the
    // queue's thread).
    auto operation = NSBlockOperation::blockOperationWithBlock([this, loading] {
        // A step left empty is skipped, while the messages and the hand-over still follow.
        if (loading.loadDatabase)
            loading.loadDatabase();
        notifyMessageOnMainThread("Importing items, please wait...");
        if (loading.importItems)
            loading.importItems();
        notifyMessageOnMainThread("Importation done");
        // Made inside the block handed over, so its reference ends on the main thread.
        NSRunLoop::performOnMainThread([keep = Ref<SplashViewController>(this)] { keep->loadControllers(); }, false);
    });
    // Registered before the operation is queued, so that the first message cannot be missed. The
    // null sender accepts progress from any poster, which lets a loading step report its own.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification* notification) { updateLoadProgression(notification); },
        nsString(kLoadProgressNotification).get(), nullptr);
    aQueue_ = makeRef<NSOperationQueue>();
    aQueue_->addOperation(operation);
}

void SplashViewController::notifyMessageOnMainThread(const char* message)
{
    Ref<NSMutableDictionary> info = NSMutableDictionary::dictionaryWithCapacity(2);
    info->setObject(nsString(message), nsString("message"));
    // These messages fill the bar. Partial progress comes from other posters of the same
    // notification.
    info->setObject(NSNumber::numberWithDouble(1.0), nsString("progression"));
    Ref<SplashViewController> sender(this);
    // Because the queue's thread waits here, a step starts only after the message announcing it
    // has been shown.
    NSRunLoop::performOnMainThread(
        [sender, info] {
            NSNotificationCenter::defaultCenter()->postNotificationName(nsString(kLoadProgressNotification), sender, info);
        },
        true);
}

void SplashViewController::updateLoadProgression(NSNotification* notification)
{
    NSDictionary* info = notification->userInfo();
    Ref<NSObject> message = info ? info->objectForKey(nsString("message").get()) : nullptr;
    Ref<NSObject> progression = info ? info->objectForKey(nsString("progression").get()) : nullptr;
    // A missing entry and one of another type both end as null here, giving an empty text and a
    // bar at zero. A notification without any user info does the same.
    const auto* text = dynamic_cast<const NSString*>(message.get());
    const auto* number = dynamic_cast<const NSNumber*>(progression.get());
    progressView_->setProgress(number ? static_cast<float>(number->doubleValue()) : 0.0f);
    progressLabel_->setText(text ? Ref<NSString>(const_cast<NSString*>(text)) : nsString(""));
}

void SplashViewController::loadControllers()
{
    // Comes before the hand-over so that later progress no longer changes this screen. The
    // hand-over may drop other references to the screen; the queued block holds one until this
    // returns.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (loading_.loadControllers)
        loading_.loadControllers();
}

void SplashViewController::waitUntilLoaded()
{
    if (aQueue_)
        aQueue_->waitUntilAllOperationsAreFinished();
}

void SplashViewController::setupSplashUIWithOrientationChange(bool orientationChange, bool byUser)
{
    // Loads the view if needed, since the image, labels and group used below are made in loadView.
    view();
    const CGRect applicationFrame = UIScreen::mainScreen()->applicationFrame();
    const UIInterfaceOrientation orientation = interfaceOrientation();
    laidOutOrientation_ = orientation;
    view()->layoutIfNeeded();
    std::string imageName;
    if (isTablet()) {
        const bool portrait = isPortrait(orientation);
        imageName = portrait ? "Default-Portrait.png" : "Default-Landscape.png";
        imageView_->setContentMode(UIViewContentModeCenter);
        CGFloat offset;
        // The first layout moves the group by -84 in portrait and -62 in landscape. Their
        // difference is the 22 used on rotation: landscape to portrait by the user gives -62 - 22
        // = -84, and turning back gives -84 + 22 = -62.
        if (!orientationChange)
            offset = portrait ? -84 : -62;
        else
            offset = portrait ? (byUser ? -22 : 0) : 22;
        moveDown(progressGroup_.get(), offset);
        if (view()->frame().origin.y == 0)
            moveDown(versionLabel_.get(), 20);
    } else {
        imageName = "Default.png";
        imageView_->setContentMode(UIViewContentModeScaleAspectFill);
        // Applies to phones taller than 480 points, once at the first layout. On a 568-point
        // screen the group goes from 568 - 120 = 448 to 436.
        if (applicationFrame.size.height > 480 && !orientationChange)
            moveDown(progressGroup_.get(), -12);
        if (view()->frame().origin.y == 0)
            moveDown(versionLabel_.get(), 60);
    }
    Ref<NSObject> version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    const auto* versionText = dynamic_cast<const NSString*>(version.get());
    // A bundle without a version text shows "Version (null)".
    versionLabel_->setText(nsString("Version " + (versionText ? versionText->text() : std::string("(null)"))));
    const std::string imagePath = NSBundle::mainBundle()->pathForResource(imageName);
    theImage_ = imagePath.empty() ? nullptr : UIImage::imageWithContentsOfFile(imagePath);
    imageView_->setImage(theImage_);
}

void SplashViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation)
{
    // A repeated report of the same orientation must do nothing, as the offsets would be added a
    // second time. A rotation counts as the user's once the screen has appeared.
    if (interfaceOrientation() != laidOutOrientation_)
        setupSplashUIWithOrientationChange(true, viewDidAppear_);
}

bool SplashViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    // A phone accepts upright portrait alone, not upside down; a tablet accepts all orientations.
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}
