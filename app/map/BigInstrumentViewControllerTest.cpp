// The big instrument screen hosting the map with its data bar; writes its
// picture into the build folder's "snapshots" for a person to look at.
#include "app/map/BigInstrumentViewController.h"

#include <gtest/gtest.h>

#include "app/map/MapViewTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"

namespace {

class BigInstrumentViewControllerTest : public MapViewTest {
protected:
    BigInstrumentViewControllerTest()
    {
        map->setDataBar(nullptr);
        screen->setInstrument(map);
        screen->setIdentifier("Map");
    }
    Ref<BigInstrumentViewController> screen = BigInstrumentViewController::tempController();
};

TEST_F(BigInstrumentViewControllerTest, TheMapFillsTheScreenUnderItsTabletDataBar)
{
    EXPECT_EQ(screen->view()->bounds().size.width, 768);
    EXPECT_EQ(screen->view()->bounds().size.height, 1024);
    EXPECT_EQ(screen->mainInstrumentView()->frame().size.height, 1024);
    EXPECT_EQ(map->superview(), screen->mainInstrumentView());
    ASSERT_NE(screen->dataBar(), nullptr);
    EXPECT_EQ(screen->dataBar()->layout(), GPSDataBar::kTabletLayout);
    EXPECT_EQ(map->dataBar(), screen->dataBar()) << "the bar's labels are the map's";
    EXPECT_EQ(screen->dataBar()->frame(), CGRectMake(0, 1024 - 55, 768, 55)) << "along the bottom";
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
}

TEST_F(BigInstrumentViewControllerTest, APhoneGetsItsOwnBarAndStaysUpright)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    Ref<BigInstrumentViewController> phone = BigInstrumentViewController::tempController();
    auto phoneMap = makeRef<GPSView>(CGRectMake(0, 0, 320, 480), manager());
    phone->setInstrument(phoneMap);
    EXPECT_EQ(phone->dataBar()->layout(), GPSDataBar::kPhoneLayout);
    EXPECT_EQ(phone->view()->bounds().size.width, 320);
    EXPECT_TRUE(phone->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_FALSE(phone->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
}

TEST_F(BigInstrumentViewControllerTest, AViewBelowTakesTheBottomAndGoingBackGivesTheMapTheWholeScreen)
{
    auto profile = makeRef<UIView>(CGRectMake(0, 0, 500, 200));
    screen->displayViewBelow(profile.get());
    EXPECT_EQ(profile->superview(), screen->view());
    EXPECT_EQ(profile->frame(), CGRectMake(0, 824, 768, 200));
    EXPECT_EQ(screen->mainInstrumentView()->frame().size.height, 1024 - 200 - 1);
    EXPECT_EQ(screen->mainInstrumentView()->frame().size.width, 768);
    EXPECT_EQ(screen->dataBar()->frame(), CGRectMake(0, 824 - 55, 768, 55)) << "the bar stands on the profile";

    screen->displayViewBelow(nullptr);
    EXPECT_EQ(screen->mainInstrumentView()->frame(), CGRectMake(0, 0, 768, 1024));
    EXPECT_EQ(profile->superview(), nullptr);
    EXPECT_EQ(screen->dataBar()->frame(), CGRectMake(0, 1024 - 55, 768, 55));
}

TEST_F(BigInstrumentViewControllerTest, TheMapTogglesItsDataBarInItsScreenButNotWhereAnotherViewHoldsIt)
{
    GPSDataBar* bar = screen->dataBar();
    ASSERT_EQ(map->getSetupView(), bar);
    ASSERT_TRUE(map->displayNavInfo()) << "the screen shows the bar from the start";
    map->toggle(nullptr);
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_FALSE(map->displayNavInfo());

    bar->setFrame(CGRectMake(5, 5, 100, 55));
    map->toggle(nullptr);
    EXPECT_EQ(bar->superview(), screen->view());
    EXPECT_EQ(bar->frame(), CGRectMake(0, 1024 - 55, 768, 55)) << "laid out again along the bottom";
    EXPECT_TRUE(map->displayNavInfo());

    // Twice in a row keeps it shown and lays it out for the screen's new size.
    screen->view()->setFrame(CGRectMake(0, 0, 1024, 704));
    map->toggle(nullptr);
    map->toggle(nullptr);
    EXPECT_EQ(bar->superview(), screen->view());
    EXPECT_EQ(bar->frame(), CGRectMake(0, 704 - 55, 1024, 55));

    // Placed by another screen, the bar stays where it is whatever the flag says.
    auto other = makeRef<UIView>(CGRectMake(0, 0, 300, 300));
    other->addSubview(Ref<UIView>(bar));
    for (bool shown : {false, true}) {
        map->setDisplayNavInfo(shown);
        map->toggle(nullptr);
        EXPECT_EQ(bar->superview(), other.get());
        EXPECT_EQ(map->displayNavInfo(), shown);
    }
}

TEST_F(BigInstrumentViewControllerTest, OnAPhoneTheToggledBarKeepsItsWidth)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    Ref<BigInstrumentViewController> phone = BigInstrumentViewController::tempController();
    auto phoneMap = makeRef<GPSView>(CGRectMake(0, 0, 320, 480), manager());
    phone->setInstrument(phoneMap);
    GPSDataBar* bar = phone->dataBar();
    bar->setFrame(CGRectMake(10, 0, 300, bar->frame().size.height));
    phoneMap->toggle(nullptr);
    phoneMap->toggle(nullptr);
    const double height = phone->view()->bounds().size.height;
    EXPECT_EQ(bar->frame(), CGRectMake(10, height - bar->frame().size.height, 300, bar->frame().size.height));
    phoneMap->setDataBar(nullptr);
}

TEST_F(BigInstrumentViewControllerTest, ShownWithAFixTheBarReadsTheFlightAndIsPictured)
{
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    fly({.latitude = 43.66, .longitude = 7.2, .horizontalAccuracy = 5, .verticalAccuracy = 7, .course = 90,
         .speed = 55, .altitude = 900});
    map->updateDisplay(nullptr);
    GPSDataBar* bar = screen->dataBar();
    EXPECT_EQ(text(bar->speedLabel()), "GS");
    EXPECT_EQ(text(bar->course()), SensorsGeodesy::formattedCourse(90));
    EXPECT_NE(text(bar->altField()), "?");
    EXPECT_NEAR(bar->backgroundColor()->green(), 0.05, 1e-6);

    auto picture = harness.snapshot("map-big-instrument.png", screen->view(), 1);
    ASSERT_TRUE(picture);
    // The bar's dark green along the bottom; white text somewhere in it.
    const PixelProbe pixels = picture->pixels();
    bool text = false;
    for (int x = 0; x < 768 && !text; ++x)
        for (int y = 1024 - 55; y < 1024 && !text; ++y)
            text = pixels.at(x, y).r > 200 && pixels.at(x, y).g > 200 && pixels.at(x, y).b > 200;
    EXPECT_TRUE(text);
    screen->viewWillDisappear(false);
    screen->viewDidDisappear(false);
}


// The screen on a manager whose sources are a receiver, a flight simulator
// and the replay, registered before the manager is made (it takes the replay
// source then).
class SourcedBigInstrumentTest : public MapViewTest {
protected:
    SourcedBigInstrumentTest()
    {
        map->setDataBar(nullptr);
        map = nullptr;
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(2);
        list->addObject(sourceEntry("InputAdapterSystemGPS", true, true));
        list->addObject(sourceEntry("InputAdapterXPlanePlugin", true, false));
        storeSetting("locationSources", list);
        sensors.makeManager();
        manager()->loadSourcesLayout();
        // They write into this manager, never the process's shared one.
        for (FakeAdapterClass* each : {&receiver, &simulator, &replay})
            each->adapter()->setManager(manager());
        makeMap();
        map->setDataBar(nullptr);
        screen->setInstrument(map);
        screen->setIdentifier("Map");
    }
    FakeAdapterClass& receiver = sensors.addSource("InputAdapterSystemGPS", {.make = "Internal", .model = "GPS"});
    FakeAdapterClass& simulator = sensors.addSource(
        "InputAdapterXPlanePlugin", {.simulator = true, .make = "X-Plane", .model = "Flight simulator"});
    FakeAdapterClass& replay =
        sensors.addSource(SensorsManager::kReplayClassName, {.make = "Internal", .model = "Flight replay"});
    Ref<BigInstrumentViewController> screen = BigInstrumentViewController::tempController();
};

// A position that is not the aircraft's own never passes for one: while a
// flight simulator or a replay gives it, an amber band above the bar names
// the source as the sensors screens do; a real receiver's fix shows none.
TEST_F(SourcedBigInstrumentTest, ASimulatedOrReplayedPositionIsNamedAboveTheBar)
{
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);

    const struct {
        const char* name;
        FakeAdapterClass& source;
        std::string band;  // empty: none
        const char* picture;
    } cases[] = {
        {"receiver", receiver, "", "map-source-receiver.png"},
        {"simulator", simulator, "X-Plane Flight simulator", "map-source-simulator.png"},
        {"replay", replay, "Internal Flight replay", "map-source-replay.png"},
        {"receiver again", receiver, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the case's source stands: the others are stopped.
        for (FakeAdapterClass* each : {&receiver, &simulator, &replay})
            if (each != &c.source && each->adapter()->status() != InputAdapterAbstract::kStatusStopped)
                each->adapter()->stopAdapter();
        if (c.source.adapter()->status() == InputAdapterAbstract::kStatusStopped)
            c.source.adapter()->startAdapter();
        c.source.adapter()->connect(true);
        c.source.adapter()->deliver([](SensorsState& s) {
            s.latitude = 43.66;
            s.longitude = 7.2;
            s.horizontalAccuracy = 5;
            s.isLocationValid = true;
        });
        manager()->refreshLocationSources();
        map->updateDisplay(nullptr);
        UILabel* band = screen->dataBar()->sourceField();
        EXPECT_EQ(band->isHidden(), c.band.empty());
        if (!c.band.empty()) {
            EXPECT_EQ(text(band), c.band);
        }
        if (!c.picture)
            continue;
        auto picture = harness.snapshot(c.picture, screen->view(), 1);
        ASSERT_TRUE(picture);
        // Amber at the band's left end, just above the bar; the map's own colours there otherwise.
        const Rgba left = picture->pixels().at(4, 1024 - 55 - 10);
        const bool amber = left.r > 200 && left.g > 130 && left.g < 200 && left.b < 60;
        EXPECT_EQ(amber, !c.band.empty()) << int(left.r) << "," << int(left.g) << "," << int(left.b);
    }
    screen->viewWillDisappear(false);
    screen->viewDidDisappear(false);
}

}  // namespace
