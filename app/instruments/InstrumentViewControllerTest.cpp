#include "app/instruments/InstrumentViewController.h"

#include "app/instruments/CircularInstrumentView.h"
#include "app/instruments/InstrumentTestSupport.h"
#include "app/instruments/SlipballView.h"
#include "app/sensors/AccelerationManager.h"
#include "kit/ui/UIScreenCompatibility.h"
#include "platform/motion/UIAccelerometer.h"
#include "platform/ui/UIScreen.h"

namespace {

// Counts the refreshes the notifications bring and the layer hooks.
class CountingInstrument : public CircularInstrumentView {
public:
    using CircularInstrumentView::CircularInstrumentView;
    void updateDisplay(NSNotification* n) override
    {
        if (n && n->object() == marker)
            ++displays;
        CircularInstrumentView::updateDisplay(n);
    }
    void updateCourse(NSNotification* n) override
    {
        if (n && n->object() == marker)
            ++courses;
        CircularInstrumentView::updateCourse(n);
    }
    void setupLayers() override
    {
        ++setups;
        layerSetupDone_ = true;
    }
    void cleanLayers() override
    {
        ++cleans;
        layerSetupDone_ = false;
    }
    // Only the test's own posts count: the sensors manager refreshes too.
    Ref<NSObject> marker = makeRef<NSObject>();
    int displays = 0, courses = 0, setups = 0, cleans = 0;
};

class InstrumentViewControllerTest : public InstrumentTest {
protected:
    void post(const char* name, CountingInstrument* instrument)
    {
        NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(name),
                                                                    instrument->marker, nullptr);
    }
    void showHide(InstrumentViewController* controller)
    {
        controller->viewWillAppear(false);
        controller->viewDidAppear(false);
        controller->viewWillDisappear(false);
        controller->viewDidDisappear(false);
    }
    Ref<InstrumentViewController> host(Ref<CountingInstrument> instrument, const char* identifier = "VOR")
    {
        Ref<InstrumentViewController> controller = InstrumentViewController::tempController();
        controller->setInstrument(instrument);
        controller->setIdentifier(identifier);
        return controller;
    }
};

TEST_F(InstrumentViewControllerTest, SettingsGoToTheUserDefaultsAndComeBackAfterARestart)
{
    fly({});
    Ref<CountingInstrument> before = make<CountingInstrument>();
    Ref<InstrumentViewController> controller = host(before);
    before->AbstractInstrumentView::setWaypoint(waypoint("LSGG", "Geneva", 46.23, 6.11));  // takes the origin
    before->setWaypoint(waypoint("LSGG", "Geneva", 46.23, 6.11));
    before->setRingAngle(123);
    controller->save();

    // What the file holds, as a new process would read it.
    Ref<NSUserDefaults> file = NSUserDefaults::defaultsWithFile(NSUserDefaults::standardUserDefaults()->filePath());
    Ref<NSDictionary> stored(
        dynamic_cast<NSDictionary*>(file->objectForKey(NSString::stringWithUTF8String("VOR").get()).get()));
    ASSERT_TRUE(stored);
    auto* saved = dynamic_cast<NSDictionary*>(stored->objectForKey(NSString::stringWithUTF8String("waypoint").get()).get());
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->objectForKey(NSString::stringWithUTF8String("waypoint_symbol").get()));

    Ref<CountingInstrument> after = make<CountingInstrument>();
    Ref<InstrumentViewController> restarted = host(after);
    restarted->restore();
    EXPECT_FLOAT_EQ(after->ringAngle(), 123);
    EXPECT_EQ(text(after->poiName()), "LSGG");
    EXPECT_DOUBLE_EQ(after->referenceLat(), 46.23);
    EXPECT_DOUBLE_EQ(after->originLat(), 46.5);
    EXPECT_DOUBLE_EQ(after->originLon(), 6.6);
    EXPECT_EQ(restarted->title()->text(), "VOR");
}

TEST_F(InstrumentViewControllerTest, EmptySettingsClearTheBaseSelectionAndOrigin)
{
    fly({});
    Ref<CountingInstrument> instrument = make<CountingInstrument>();
    instrument->AbstractInstrumentView::setWaypoint(waypoint("LSGG", "Geneva", 46.23, 6.11));
    ASSERT_DOUBLE_EQ(instrument->originLat(), 46.5);
    instrument->AbstractInstrumentView::setWaypoint(nullptr);
    EXPECT_EQ(instrument->selectedWaypoint(), nullptr);
    EXPECT_EQ(instrument->originLat(), 0);
    EXPECT_EQ(instrument->referenceLon(), 0);

    // The round instruments keep their waypoint when none is stored, but take the stored origin.
    instrument->setWaypoint(waypoint("LSGG", "Geneva", 46.23, 6.11));
    instrument->setRingAngle(40);
    Ref<NSMutableDictionary> settings = NSMutableDictionary::dictionaryWithCapacity(1);
    settings->setObject(NSNumber::numberWithDouble(47), NSString::stringWithUTF8String("original_latitude"));
    instrument->setSettings(settings.get());
    EXPECT_NE(instrument->selectedWaypoint(), nullptr);
    EXPECT_EQ(instrument->ringAngle(), 0);
    EXPECT_EQ(instrument->originLat(), 47);
    EXPECT_EQ(instrument->originLon(), 0);
}

TEST_F(InstrumentViewControllerTest, ShowingAgainLeavesOneObservationOfEachNotification)
{
    Ref<CountingInstrument> instrument = make<CountingInstrument>();
    Ref<InstrumentViewController> controller = host(instrument);
    showHide(controller.get());
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
    post("locationDidUpdate", instrument.get());
    post("INTERPOLATED_COURSE_DID_CHANGE", instrument.get());
    EXPECT_EQ(instrument->displays, 1);
    EXPECT_EQ(instrument->courses, 1);
    EXPECT_EQ(instrument->setups, 2);
    controller->viewWillDisappear(false);
    controller->viewDidDisappear(false);
    post("locationDidUpdate", instrument.get());
    EXPECT_EQ(instrument->displays, 1);  // hidden: not observing
    EXPECT_EQ(instrument->cleans, 2);
}

TEST_F(InstrumentViewControllerTest, ABackgroundControllerObservesOnceAndKeepsObservingWhileHidden)
{
    Ref<CountingInstrument> instrument = make<CountingInstrument>();
    Ref<InstrumentViewController> controller = host(instrument, "Map");
    controller->setRefreshedInBackground(true);
    showHide(controller.get());
    showHide(controller.get());
    post("locationDidUpdate", instrument.get());
    EXPECT_EQ(instrument->displays, 1);
    EXPECT_EQ(instrument->cleans, 2);  // its layers still go when hidden
    EXPECT_FALSE(instrument->layerSetupDone());
}

TEST_F(InstrumentViewControllerTest, OnAPhoneTheSlipBallFollowsTheScreenAndTheAccelerometerRunsWhileShown)
{
    Ref<CountingInstrument> instrument = make<CountingInstrument>();
    Ref<InstrumentViewController> controller = host(instrument);
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
    EXPECT_EQ(SlipballView::sharedSlipball()->superview(), controller->secondaryInstrumentsView());
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), AccelerationManager::sharedManager());
    EXPECT_EQ(instrument->setupView()->superview(), controller->secondaryInstrumentsView());
    controller->viewWillDisappear(false);
    controller->viewDidDisappear(false);
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), nullptr);
    SlipballView::sharedSlipball()->removeFromSuperview();
}

TEST_F(InstrumentViewControllerTest, OnATabletNoSlipBallAndNoAccelerometer)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    Ref<CountingInstrument> instrument = make<CountingInstrument>();
    Ref<InstrumentViewController> controller = host(instrument);
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
    EXPECT_NE(SlipballView::sharedSlipball()->superview(), controller->secondaryInstrumentsView());
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), nullptr);
    EXPECT_EQ(instrument->setupView()->frame().size.height, 32);
    controller->viewWillDisappear(false);
    controller->viewDidDisappear(false);
}

TEST_F(InstrumentViewControllerTest, PictureLayersTakeTheScreensScaleVariantAtItsPointSize)
{
    Ref<CALayer> host = CALayer::layer();
    host->setBounds(CGRectMake(0, 0, 320, 320));
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        UIDeviceProfile profile = UIDeviceProfile::phone();
        profile.scale = scale;
        UIDevice::currentDevice()->setProfile(profile);
        Ref<PLDLayer> layer = AbstractInstrumentView::createLayerFromImage("vorNeedle.png", host.get());
        ASSERT_TRUE(layer->contents());
        EXPECT_EQ(CGImageGetWidth(layer->contents()->CGImage()), 300 * scale);
        EXPECT_EQ(layer->bounds().size.width, 300);
        EXPECT_EQ(layer->contentsScale(), scale);
        EXPECT_EQ(layer->position().x, 160);
        EXPECT_EQ(layer->superlayer(), host.get());
    }
    Ref<PLDLayer> plain = AbstractInstrumentView::createLayerFromImage("", host.get());
    EXPECT_EQ(plain->bounds().size.width, 320);
    EXPECT_FALSE(plain->contents());
}

}  // namespace
