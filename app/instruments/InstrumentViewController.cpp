#include "app/instruments/InstrumentViewController.h"

#include "app/instruments/SlipballView.h"
#include "app/sensors/AccelerationManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "qlx/localisation/BaseLocalizationManager.h"

Ref<InstrumentViewController> InstrumentViewController::tempController()
{
    return Ref<InstrumentViewController>(new InstrumentViewController);
}

bool InstrumentViewController::isTablet() const
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

void InstrumentViewController::loadView()
{
    CGRect frame = isTablet() ? CGRectMake(0, 0, 320, 352) : UIScreen::mainScreen()->applicationFrame();
    const double W = frame.size.width, H = frame.size.height;
    const double secondary = isTablet() ? 32 : 96;
    auto root = makeRef<UIView>(CGRectMake(0, 0, W, H));
    mainInstrumentView_ = makeRef<UIView>(CGRectMake(0, 0, W, H - secondary));
    mainInstrumentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    secondaryInstrumentsView_ = makeRef<UIView>(CGRectMake(0, H - secondary, W, secondary));
    secondaryInstrumentsView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                                   UIViewAutoresizingFlexibleTopMargin);
    root->addSubview(mainInstrumentView_);
    root->addSubview(secondaryInstrumentsView_);
    setView(root);
}

void InstrumentViewController::viewDidLoad()
{
    if (isTablet())
        setContentSizeForViewInPopover({320, 352});
    view()->setOpaque(true);
    view()->setBackgroundColor(UIColor::blackColor());
    setEdgesForExtendedLayout(0);
}

void InstrumentViewController::setIdentifier(const std::string& identifier)
{
    identifier_ = identifier;
    setTitle(localizedNSString(nsString(identifier).get()));
}

void InstrumentViewController::setInstrument(Ref<AbstractInstrumentView> instrument)
{
    view();  // the two areas
    InstrumentSetupBar* bar = instrument->className() == "GPSView" ? nullptr : instrument->setupView();
    instrument->setBackgroundColor(UIColor::clearColor());
    instrument->setOpaque(false);
    instrument->setFrame(mainInstrumentView_->bounds());
    theInstrument_ = std::move(instrument);
    mainInstrumentView_->addSubview(theInstrument_);
    mainInstrumentView_->setNeedsDisplay();
    if (bar) {
        bar->setFrame(CGRectMake(0, 0, 312, isTablet() ? 32 : 54));
        secondaryInstrumentsView_->addSubview(Ref<UIView>(bar));
    }
}

void InstrumentViewController::save()
{
    if (!theInstrument_ || identifier_.empty())
        return;
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(theInstrument_->settings(), nsString(identifier_));
    (void)defaults->synchronize();
}

void InstrumentViewController::restore()
{
    if (!theInstrument_)
        return;
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(identifier_).get());
    theInstrument_->setSettings(dynamic_cast<NSDictionary*>(stored.get()));
}

void InstrumentViewController::observe()
{
    AbstractInstrumentView* instrument = theInstrument_.get();
    NSNotificationCenter* centre = NSNotificationCenter::defaultCenter();
    centre->addObserver(
        instrument, [instrument](NSNotification* n) { instrument->updateDisplay(n); },
        nsString(SensorsManager::kLocationDidUpdateNotification).get(), nullptr);
    centre->addObserver(
        instrument, [instrument](NSNotification* n) { instrument->updateCourse(n); },
        nsString(SensorsManager::kInterpolatedCourseDidChangeNotification).get(), nullptr);
}

void InstrumentViewController::stopObserving()
{
    NSNotificationCenter* centre = NSNotificationCenter::defaultCenter();
    centre->removeObserver(theInstrument_.get(), nsString(SensorsManager::kLocationDidUpdateNotification).get(), nullptr);
    centre->removeObserver(theInstrument_.get(), nsString(SensorsManager::kInterpolatedCourseDidChangeNotification).get(),
                           nullptr);
}

void InstrumentViewController::viewWillAppear(bool)
{
    displayed_ = true;
    view()->setBackgroundColor(UIColor::blackColor());
    mainInstrumentView_->setBackgroundColor(UIColor::blackColor());
    secondaryInstrumentsView_->setBackgroundColor(UIColor::blackColor());
    if (!isTablet()) {
        Ref<UIView> slipball(SlipballView::sharedSlipball());
        slipball->removeFromSuperview();
        secondaryInstrumentsView_->addSubview(slipball);
    }
    if (!theInstrument_)
        return;
    CATransaction::begin();
    theInstrument_->setupLayers();
    CATransaction::commit();
    if (refreshedInBackground_ && instrumentRegistered_)
        return;
    observe();
    NSNotificationCenter::defaultCenter()->postNotificationName(
        nsString(AbstractInstrumentView::kUnitsChangedNotification), Ref<NSObject>(this), nullptr);
    instrumentRegistered_ = true;
}

void InstrumentViewController::viewDidAppear(bool)
{
    if (!isTablet() && secondaryInstrumentsView_)
        AccelerationManager::sharedManager()->enable(true);
    if (!theInstrument_)
        return;
    if (theInstrument_->answersRefreshMapModeButton()) {
        Ref<AbstractInstrumentView> instrument = theInstrument_;
        NSRunLoop::mainRunLoop()->performAfterDelay([instrument] { instrument->refreshMapModeButton(); }, 0.25);
    } else {
        theInstrument_->updateDisplay(nullptr);
    }
}

void InstrumentViewController::viewWillDisappear(bool)
{
    if (!isTablet() && secondaryInstrumentsView_)
        AccelerationManager::sharedManager()->enable(false);
    save();
}

void InstrumentViewController::viewDidDisappear(bool)
{
    displayed_ = false;
    if (!theInstrument_)
        return;
    if (!refreshedInBackground_)
        stopObserving();
    theInstrument_->cleanCachedData();
    theInstrument_->cleanLayers();
}

void InstrumentViewController::viewDidUnload()
{
    mainInstrumentView_.reset();
    secondaryInstrumentsView_.reset();
}

bool InstrumentViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}
