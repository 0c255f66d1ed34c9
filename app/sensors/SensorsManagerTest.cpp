#include "app/sensors/SensorsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/sensors/InputAdapterTestSupport.h"
#include "app/sensors/SensorsTestSupport.h"
#include "app/common/SettingKeys.h"
#include "pelindor/sensors/CourseSpeedComputer.h"
#include "platform/ui/UIApplication.h"

namespace {

// Holds the helpers that the tests here share. SensorsFixture is inherited as protected so that
// the test bodies, which are subclasses, can still use its manager, clock, loop and device.
class SensorsManagerTest : public testing::Test, protected SensorsFixture {
protected:
    // The device GPS stays off in these tests: the stand-ins are the sources.
    void storeLocationLayout(std::initializer_list<Ref<NSDictionary>> nonStandard = {})
    {
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(4);
        // These entries go in ahead of the GPS one, since stored order matters for non-standard
        // entries. Called without arguments, the method stores a list holding the GPS entry alone.
        for (const Ref<NSDictionary>& entry : nonStandard)
            list->addObject(entry);
        // The two flags are "on" and "standard", in that order: the GPS is a standard source that
        // is switched off, so it keeps its place in the list without being started.
        list->addObject(sourceEntry("InputAdapterSystemGPS", false, true));
        storeSetting("locationSources", list);
    }
    // Delivers a valid position at a fixed longitude. The tests give each source its own latitude,
    // so the published latitude tells which source was taken last.
    void fix(FakeAdapter* source, double latitude, double speed)
    {
        source->deliver([=](SensorsState& s) {
            s.latitude = latitude;
            s.longitude = 7.0;
            s.speed = speed;
            s.horizontalAccuracy = 5;
            s.isLocationValid = true;
        });
    }
};

// Three sources standing in the default order ahead of the device GPS.
class SourceWalkTest : public SensorsManagerTest {
protected:
    SourceWalkTest()
    {
        // Stored as on and non-standard, the module goes to the front of the location list. The
        // bridge and X-Plane are not named here and come in from the default list behind it.
        storeLocationLayout({sourceEntry("InputAdapterAHRS_G_MINI", true, false)});
        makeManager();
        manager->loadSourcesLayout();
    }
    // Member initializers run before the constructor body, so all three classes are registered by
    // the time the body loads the layout. Registering them after loadSourcesLayout would be too
    // late for the lists.
    FakeAdapterClass& module = addSource("InputAdapterAHRS_G_MINI");
    FakeAdapterClass& bridge = addSource("InputAdapterSensorsBridge");
    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
};

TEST_F(SourceWalkTest, TheListStandsInTheStoredAndDefaultOrder)
{
    SensorsManager::SourceList sources = manager->locationSources();
    // One stored non-standard entry, three defaults (the bridge and two simulators) and the GPS
    // make five. The module is a default too, but it stands only once, in its stored place.
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources[0].get(), module.adapter());
    EXPECT_EQ(sources[1].get(), bridge.adapter());
    EXPECT_EQ(sources[2].get(), xplane.adapter());
    EXPECT_EQ(sources[3]->adapterClass().name(), "InputAdapterFSXPlugin");
    EXPECT_EQ(sources[3]->status(), InputAdapterAbstract::kStatusStopped);  // a simulator is off by default
    EXPECT_EQ(sources[4]->adapterClass().name(), "InputAdapterSystemGPS");
    // The bridge, the two simulators and the module.
    EXPECT_EQ(manager->modulesForSection("Attitude").size(), 4u);
    EXPECT_TRUE(manager->modulesForSection("Elsewhere").empty());
}

TEST_F(SourceWalkTest, TheFirstConnectedSourceEndsTheWalkAndLaterOnesKeepTheirValues)
{
    // The expected latitude names the source whose values stand at the end: 1 for the module, 2
    // for the bridge, 3 for X-Plane. The three update counts tell how far the walk got before it
    // ended.
    struct Case {
        const char* what;
        bool moduleConnected, moduleHasLocation, bridgeConnected, xplaneConnected;
        double expectedLatitude;
        int moduleUpdates, bridgeUpdates, xplaneUpdates;
    } cases[] = {
        {"simulator alone connected", false, true, false, true, 3, 1, 1, 1},
        {"bridge connected ahead of the simulator", false, true, true, true, 2, 1, 1, 0},
        {"module without a position lets the walk go on", true, false, false, true, 3, 1, 1, 1},
        {"module with a position ends it", true, true, false, true, 1, 1, 0, 0},
        {"none connected: every dirty source hands over, the last one stands", false, true, false, false, 3, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one manager and the same adapters. Stopping and starting drops the
        // connection left by the row before, and it also starts X-Plane, which is off by default
        // as a simulator.
        for (FakeAdapterClass* source : {&module, &bridge, &xplane}) {
            source->adapter()->stopAdapter();
            source->adapter()->startAdapter();
        }
        if (c.moduleConnected)
            module.adapter()->connect(true);
        // Set in each row, connected or not, so that the "without a position" row does not leak
        // into the next one.
        module.adapter()->setHasLocation(c.moduleHasLocation);
        if (c.bridgeConnected)
            bridge.adapter()->connect(true);
        if (c.xplaneConnected)
            xplane.adapter()->connect(true);
        // The adapters' counters run on across rows, so each row compares against its own starting
        // values.
        int before[] = {module.adapter()->updates(), bridge.adapter()->updates(), xplane.adapter()->updates()};
        fix(module.adapter(), 1, 20);
        fix(bridge.adapter(), 2, 20);
        fix(xplane.adapter(), 3, 20);

        manager->refreshLocationSources();

        // In the row where the module has no position, the module hands over 1, the unconnected
        // bridge 2 and X-Plane 3. Each overwrites the one before, and X-Plane, connected with a
        // position, ends the walk at 3.
        EXPECT_EQ(manager->state().latitude, c.expectedLatitude);
        EXPECT_EQ(module.adapter()->updates() - before[0], c.moduleUpdates);
        EXPECT_EQ(bridge.adapter()->updates() - before[1], c.bridgeUpdates);
        EXPECT_EQ(xplane.adapter()->updates() - before[2], c.xplaneUpdates);
        // What was not taken stays pending for a later walk.
        EXPECT_EQ(xplane.adapter()->dirty(), c.xplaneUpdates == 0);
    }
}

TEST_F(SourceWalkTest, SlowGroundSpeedsArePublishedAsZero)
{
    xplane.adapter()->startAdapter();
    xplane.adapter()->connect(true);
    struct Case {
        double measured, published;
    } cases[] = {{0.9, 0}, {0.999, 0}, {1.0, 1.0}, {12.5, 12.5}, {0, 0}};
    for (const Case& c : cases) {
        // A fresh fix in each round gives the walk something to take; a source that is not dirty
        // would leave the previous round's speed standing.
        fix(xplane.adapter(), 46, c.measured);
        manager->refreshLocationSources();
        EXPECT_EQ(manager->groundspeed(), c.published) << c.measured;
    }
}

// List order alone does not decide. The bridge stands ahead of X-Plane but is connected for
// pressure only, so location and attitude skip it and go to X-Plane.
TEST_F(SourceWalkTest, TheActiveSourceIsTheFirstConnectedOneThatDeliversThatKind)
{
    // Sources that are started but not connected do not count, so the result is null at this
    // point.
    EXPECT_FALSE(manager->getLocationSource());
    xplane.adapter()->startAdapter();
    // The three flags say what the connection delivers: location, attitude and pressure, in that
    // order.
    xplane.adapter()->connect(true, true, false);
    bridge.adapter()->startAdapter();
    bridge.adapter()->connect(false, false, true);
    EXPECT_EQ(manager->getLocationSource().get(), xplane.adapter());
    EXPECT_TRUE(manager->getLocationSource()->adapterClass().isSimulator());
    EXPECT_EQ(manager->getAttitudeSource().get(), xplane.adapter());
    EXPECT_EQ(manager->getPressureSource().get(), bridge.adapter());
    // A simulator as the active source does not make this a replay.
    EXPECT_FALSE(manager->isReplay());
}

TEST_F(SourceWalkTest, AttitudeAndPressureWalksClearWhatNoConnectedSourceGives)
{
    // Seeds values as if a source had given them earlier. No adapter is connected, so whatever is
    // gone after the two walks was cleared by the walks themselves.
    manager->updateState([](SensorsState& s) {
        s.pitch = 5;
        s.roll = -10;
        s.isAttitudeValid = true;
        s.isPressureValid = s.isAirspeedValid = s.isHeadingValid = true;
    });
    manager->refreshAttitudeSources();
    manager->refreshPressureSources();
    SensorsState s = manager->state();
    EXPECT_EQ(s.pitch, 0);
    EXPECT_EQ(s.roll, 0);
    EXPECT_TRUE(s.isAttitudeValid);  // the flag keeps its value
    EXPECT_FALSE(s.isPressureValid);
    EXPECT_FALSE(s.isAirspeedValid);
    EXPECT_FALSE(s.isHeadingValid);

    xplane.adapter()->startAdapter();
    xplane.adapter()->connect(true, true, true);
    // One delivery serves both kinds: after the attitude walk has published the roll, the pressure
    // flag still stands once the pressure walk has run.
    xplane.adapter()->deliver([](SensorsState& st) {
        st.pitch = 3;
        st.roll = 20;
        st.isPressureValid = true;
    });
    manager->refreshAttitudeSources();
    EXPECT_EQ(manager->state().roll, 20);
    manager->refreshPressureSources();
    EXPECT_TRUE(manager->state().isPressureValid);
}

TEST_F(SourceWalkTest, ASourceTheDeviceCannotRunLeavesItsListAfterTheWalk)
{
    // Compatibility is withdrawn only after the layout was loaded with the bridge in it, so
    // nothing but a walk can take it out of a list.
    bridge.setCompatible(false);
    manager->refreshLocationSources();
    manager->refreshAttitudeSources();
    for (const auto& list : {manager->locationSources(), manager->attitudeSources()})
        for (const Ref<InputAdapterAbstract>& source : list)
            EXPECT_NE(source.get(), bridge.adapter());
    // The location list goes from five to four. The pressure list also started with four, and the
    // bridge is still one of them because each walk cleans only its own list.
    EXPECT_EQ(manager->locationSources().size(), 4u);
    EXPECT_EQ(manager->pressureSources().size(), 4u);  // not walked yet
}

TEST_F(SensorsManagerTest, APlayingReplayTakesPrecedenceOverEverySource)
{
    // Off by default, the replay plays no part until the test starts and connects it further down.
    FakeAdapterClass& replay = addSource("InputAdapterFlightReplay", {.defaultOn = false});
    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
    storeLocationLayout();
    makeManager();
    manager->loadSourcesLayout();
    replay.adapter()->setManager(manager.get());
    xplane.adapter()->startAdapter();
    xplane.adapter()->connect(true, true, true);
    // These values stand for pressure data from before the replay. Without a replay the pressure
    // walk clears the flag when no connected source gives pressure; here both values have to
    // outlast it.
    manager->updateState([](SensorsState& s) {
        s.isPressureValid = true;
        s.rawAirPressureAltitude = 1500;
    });
    replay.adapter()->startAdapter();
    replay.adapter()->connect(true);
    ASSERT_TRUE(manager->isReplay());
    EXPECT_EQ(manager->getLocationSource().get(), replay.adapter());

    BaseNotificationCounter published(SensorsManager::kSystemGPSDidUpdateNotification);
    PlatformNotificationCounter platform({SensorsManager::kLocationDidUpdateNotification});
    // X-Plane is connected for every kind and has data waiting, so an untouched update counter
    // proves that the walks passed it over rather than found nothing to take.
    fix(xplane.adapter(), 10, 50);
    xplane.adapter()->deliver([](SensorsState& s) { s.pitch = s.roll = 30; });
    // Two replayed points 0.5 s apart and about 0.2 m: a slow speed, which
    // stands as the filter gives it.
    CourseSpeedComputer* reference = new CourseSpeedComputer();
    // The reference computer gets the same points and times as the manager, so the expected speed
    // comes from the filter itself and not from a number written into the test.
    for (double t : {0.0, 0.5}) {
        reference->add(46 + t * 0.0000036, 7, 1e9 + t);
        replay.adapter()->deliver([t](SensorsState& s) {
            s.latitude = 46 + t * 0.0000036;
            s.longitude = 7;
            s.GPSTimestamp = 1e9 + t;
            s.isLocationValid = true;
            // A decoy: during a replay the published speed is computed from successive positions,
            // so 99 must not show up in the state.
            s.speed = 99;
        });
        // Walks once per point. With both points delivered before a single walk, the manager would
        // see only the later one and have no distance to compute a speed from.
        manager->refreshLocationSources();
    }
    manager->refreshAttitudeSources();
    manager->refreshPressureSources();
    manager->refreshLocation();

    SensorsState s = manager->state();
    // The second point: 46 + 0.5 * 0.0000036 = 46.0000018.
    EXPECT_DOUBLE_EQ(s.latitude, 46.0000018);
    EXPECT_EQ(xplane.adapter()->updates(), 0);
    EXPECT_EQ(s.pitch, 0);
    EXPECT_EQ(s.roll, 0);
    EXPECT_TRUE(s.isPressureValid);
    EXPECT_EQ(s.rawAirPressureAltitude, 1500);
    // About 0.2 m in 0.5 s is roughly 0.4 m/s before filtering. From a live source a speed below
    // 1.0 would be published as 0, so a value between the two limits shows that replayed speeds
    // bypass that rule.
    EXPECT_GT(s.speed, 0);
    EXPECT_LT(s.speed, 1.0);  // below the clamp, not clamped
    EXPECT_DOUBLE_EQ(s.speed, reference->speed());
    BaseObject::release(reference);
    // During a replay refreshLocation still posts the platform notification, once for its single
    // call, but not the system GPS one.
    EXPECT_EQ(published.count, 0);
    EXPECT_EQ(platform.counts[SensorsManager::kLocationDidUpdateNotification], 1);
}

// The entries' classes, each followed by "+" when on and "-" when off.
std::string classesAndOn(const NSArray* merged)
{
    // Each element has to be a dictionary with a string under "class" and a number under "on". A
    // space follows each entry, the last one included, so expected texts end in a space; an empty
    // array gives an empty text.
    std::string text;
    for (std::size_t i = 0; i < merged->count(); ++i) {
        auto* entry = dynamic_cast<NSDictionary*>(merged->objectAtIndex(i).get());
        auto* name = dynamic_cast<NSString*>(entry->objectForKey(NSString::stringWithUTF8String("class").get()).get());
        auto* on = dynamic_cast<NSNumber*>(entry->objectForKey(NSString::stringWithUTF8String("on").get()).get());
        text += name->text() + (on->boolValue() ? "+ " : "- ");
    }
    return text;
}

// matchSources is static and needs no manager, so this runs without the fixture and brings its own
// autorelease pool.
TEST(SensorsManagerLayoutTest, MatchingKeepsStoredChoicesInTheDefaultOrder)
{
    BaseAutoreleasePool pool;
    FakeAdapterClass a {"TestSourceA"}, b {"TestSourceB"}, extra {"TestSourceExtra"};
    FakeAdapterClass gone {"TestSourceIncompatible", {.compatible = false}};
    Ref<NSArray> defaults = entries({sourceEntry("TestSourceA", true, true), sourceEntry("TestSourceB", true, true),
                                     sourceEntry("TestSourceIncompatible", true, true)});
    // The standard flag decides what happens to a stored entry. TestSourceExtra is kept and put
    // first when non-standard, but dropped when standard, as the defaults do not name it. In the
    // row storing TestSourceB twice as non-standard, the first entry wins with "off", and the
    // class is left out of the default part, which gives "TestSourceB- TestSourceA+ ".
    struct Case {
        const char* what;
        Ref<NSArray> stored;
        std::string expected;
    } cases[] = {
        {"nothing stored: the compatible defaults", nullptr, "TestSourceA+ TestSourceB+ "},
        {"stored standard entries keep their on values in the default order",
         entries({sourceEntry("TestSourceB", false, true), sourceEntry("TestSourceA", false, true)}),
         "TestSourceA- TestSourceB- "},
        {"a non-standard entry goes first",
         entries({sourceEntry("TestSourceB", true, true), sourceEntry("TestSourceExtra", true, false)}),
         "TestSourceExtra+ TestSourceA+ TestSourceB+ "},
        {"a standard entry no longer among the defaults is dropped",
         entries({sourceEntry("TestSourceExtra", true, true)}), "TestSourceA+ TestSourceB+ "},
        {"a non-standard entry of a default class stands once, first",
         entries({sourceEntry("TestSourceB", false, false), sourceEntry("TestSourceB", true, false)}),
         "TestSourceB- TestSourceA+ "},
        {"unknown and incompatible classes are dropped",
         entries({sourceEntry("NoSuchClass", true, false), sourceEntry("TestSourceIncompatible", true, false)}),
         "TestSourceA+ TestSourceB+ "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classesAndOn(SensorsManager::matchSources(c.stored.get(), defaults.get()).get()), c.expected)
            << c.what;
}

TEST_F(SensorsManagerTest, SimulatorsStandOffByDefaultButAStoredChoiceIsKept)
{
    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
    FakeAdapterClass& fsx = addSource("InputAdapterFSXPlugin", {.simulator = true});
    FakeAdapterClass& bridge = addSource("InputAdapterSensorsBridge", {.defaultOn = false});
    Ref<NSArray> defaults = SensorsManager::defaultLocations();
    ASSERT_EQ(defaults->count(), 5u);
    // The first three defaults are the bridge and the two simulators. The bridge is off through
    // its defaultOn option, the simulators because they are simulators.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(dynamic_cast<NSNumber*>(dynamic_cast<NSDictionary*>(defaults->objectAtIndex(i).get())
                                                 ->objectForKey(NSString::stringWithUTF8String("on").get())
                                                 .get())
                         ->boolValue());

    // Only X-Plane is stored as on. FSX and the bridge are missing from the stored list and so
    // fall back to their defaults.
    storeSetting("locationSources", entries({sourceEntry("InputAdapterXPlanePlugin", true, true),
                                             sourceEntry("InputAdapterSystemGPS", false, true)}));
    makeManager();
    manager->loadSourcesLayout();
    // Loading the layout starts a source that is on, and it then waits for a connection. Sources
    // that are off remain stopped.
    EXPECT_EQ(xplane.adapter()->status(), InputAdapterAbstract::kStatusNotConnected);
    EXPECT_EQ(fsx.adapter()->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_EQ(bridge.adapter()->status(), InputAdapterAbstract::kStatusStopped);
}

TEST_F(SensorsManagerTest, TheAttitudeModuleStandsOffInEachDefaultListBeforeTheDevice)
{
    EXPECT_EQ(classesAndOn(SensorsManager::defaultLocations().get()),
              "InputAdapterSensorsBridge- InputAdapterXPlanePlugin- InputAdapterFSXPlugin- InputAdapterAHRS_G_MINI- "
              "InputAdapterSystemGPS+ ");
    for (const Ref<NSArray>& defaults : {SensorsManager::defaultAttitude(), SensorsManager::defaultPressure()})
        EXPECT_EQ(classesAndOn(defaults.get()),
                  "InputAdapterSensorsBridge- InputAdapterXPlanePlugin- InputAdapterFSXPlugin- "
                  "InputAdapterAHRS_G_MINI- ");
}

// Switched on from its screen, the module is on again at the next start, in
// each list once; a layout of an earlier version naming it as a non-standard
// entry keeps that entry alone.
TEST_F(SensorsManagerTest, TheAttitudeModuleSwitchedOnStaysOnAfterARestart)
{
    FakeAdapterClass& module = addSource("InputAdapterAHRS_G_MINI", {.defaultOn = false});
    storeLocationLayout();
    makeManager();
    manager->loadSourcesLayout();
    EXPECT_EQ(module.adapter()->status(), InputAdapterAbstract::kStatusStopped);
    // Stands for the user switching the module on. storeSourcesLayout then has to save that
    // running state as "on".
    module.adapter()->startAdapter();
    manager->storeSourcesLayout();
    // Stopped after the layout was stored: the adapter outlives the manager, and if it were left
    // running the check after the restart would pass without the stored layout doing anything.
    module.adapter()->stopAdapter();

    // A second manager reading the same settings plays the part of the restart.
    makeManager();
    manager->loadSourcesLayout();
    EXPECT_GT(module.adapter()->status(), InputAdapterAbstract::kStatusStopped);
    for (const std::string& section : manager->sections()) {
        const SensorsManager::SourceList sources = manager->modulesForSection(section);
        // The Refs are compared with one to this very adapter, so the count would be 2 if the
        // module came in both as a stored and as a default entry.
        EXPECT_EQ(std::count(sources.begin(), sources.end(), Ref<InputAdapterAbstract>(module.adapter())), 1)
            << section;
    }

    module.adapter()->stopAdapter();
    // Replaces the stored location list with one that names the module as non-standard. It must
    // then come first and suppress the module's own default entry.
    storeLocationLayout({sourceEntry("InputAdapterAHRS_G_MINI", true, false)});
    makeManager();
    manager->loadSourcesLayout();
    const SensorsManager::SourceList sources = manager->locationSources();
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources.front().get(), module.adapter());
    EXPECT_EQ(std::count(sources.begin(), sources.end(), Ref<InputAdapterAbstract>(module.adapter())), 1);
}

TEST_F(SensorsManagerTest, TheStoredLayoutReadsBackAsAPropertyList)
{
    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
    storeLocationLayout();
    makeManager();
    manager->loadSourcesLayout();
    // Started by hand so that the stored lists hold a source whose value differs from its default;
    // it reads back as 1/1 in all three.
    xplane.adapter()->startAdapter();
    manager->storeSourcesLayout();

    // Python's plistlib serves as an independent reader of the format. Where it cannot be run, the
    // test is skipped rather than failed.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed: the stored layout is not read back";
    const std::string path = NSUserDefaults::standardUserDefaults()->filePath();
    // Prints one line per list, each entry as class=on/standard. The %d format turns the booleans
    // into 0 or 1, so "InputAdapterXPlanePlugin=1/1" means on and standard.
    const std::string script = "import plistlib,sys\n"
                               "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                               "for k in ('locationSources','attitudeSources','pressureSources'):\n"
                               "  print(k+':'+' '.join('%s=%d/%d'%(e['class'],e['on'],e['standard']) for e in d[k]))\n";
    const std::string scriptPath = device.root() + "/read.py", outPath = device.root() + "/out.txt";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before the interpreter opens it.
    std::ofstream(scriptPath) << script;
    ASSERT_EQ(std::system(("python3 " + scriptPath + " '" + path + "' > " + outPath).c_str()), 0);
    std::ifstream in(outPath);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The sensors bridge, off by default, stands first in each list.
    EXPECT_EQ(text,
              "locationSources:InputAdapterSensorsBridge=0/1 InputAdapterXPlanePlugin=1/1 InputAdapterFSXPlugin=0/1 "
              "InputAdapterAHRS_G_MINI=0/1 InputAdapterSystemGPS=0/1\n"
              "attitudeSources:InputAdapterSensorsBridge=0/1 InputAdapterXPlanePlugin=1/1 InputAdapterFSXPlugin=0/1 "
              "InputAdapterAHRS_G_MINI=0/1\n"
              "pressureSources:InputAdapterSensorsBridge=0/1 InputAdapterXPlanePlugin=1/1 InputAdapterFSXPlugin=0/1 "
              "InputAdapterAHRS_G_MINI=0/1\n");
}

TEST_F(SensorsManagerTest, NotificationsArriveOnTheirTimers)
{
    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
    storeSetting("locationSources", entries({sourceEntry("InputAdapterXPlanePlugin", true, true),
                                             sourceEntry("InputAdapterSystemGPS", false, true)}));
    makeManager();
    // Both counters are set up before start, so notifications from the very first tick are
    // counted.
    BaseNotificationCounter published(SensorsManager::kSystemGPSDidUpdateNotification);
    PlatformNotificationCounter platform({SensorsManager::kLocationDidUpdateNotification,
                                          SensorsManager::kInterpolatedCourseDidChangeNotification,
                                          SensorsManager::kVerticalSpeedDidChangeNotification});
    // From here the manager works by its own timers; the test calls no walk and no refresh itself.
    start();
    xplane.adapter()->connect(true);
    xplane.adapter()->deliver([](SensorsState& s) {
        s.latitude = 46.5;
        s.longitude = 6.6;
        s.horizontalAccuracy = 5;
        s.isLocationValid = true;
        s.speed = 50;
        s.course = 90;
        s.isRateOfClimbValid = true;
        s.setVerticalSpeed(2);
    });

    // Ten seconds give 10 / 1.25 = 8 published locations and 10 / 0.04 = 250 display ticks.
    run(10);
    EXPECT_EQ(published.count, 8);  // every 1.25 s
    EXPECT_EQ(platform.counts[SensorsManager::kLocationDidUpdateNotification], 8);
    // The first of the three published values is the latitude and the last is the speed.
    ASSERT_EQ(published.last.size(), 3u);
    EXPECT_EQ(published.last[0], 46.5);
    EXPECT_EQ(published.last[2], 50);
    // The display ticks every 0.04 s while the smoothed values still move.
    EXPECT_NEAR(platform.counts[SensorsManager::kInterpolatedCourseDidChangeNotification], 250, 1);
    // The vertical speed was set once: its step runs on until the next one.
    EXPECT_EQ(platform.counts[SensorsManager::kVerticalSpeedDidChangeNotification],
              platform.counts[SensorsManager::kInterpolatedCourseDidChangeNotification]);
    auto* verticalSpeed = dynamic_cast<NSNumber*>(
        platform.infos[SensorsManager::kVerticalSpeedDidChangeNotification]
            ->objectForKey(NSString::stringWithUTF8String("verticalSpeed").get())
            .get());
    ASSERT_TRUE(verticalSpeed);
    // The notification carries the value in single precision, so the manager's double is narrowed
    // before the exact comparison.
    EXPECT_EQ(verticalSpeed->doubleValue(), static_cast<float>(manager->lastVertSpeed()));
    // Each tick adds 2.0 / 25 = 0.08, so some 250 ticks bring the value to about 20. Using the
    // counted ticks keeps the check exact even if one tick more or less falls into the run.
    EXPECT_NEAR(manager->lastVertSpeed(), 2.0 / 25 * platform.counts[SensorsManager::kVerticalSpeedDidChangeNotification], 1e-9);
    EXPECT_NEAR(manager->lastSpeed(), 50, 0.1);
    EXPECT_NEAR(manager->lastCourse(), 90, 1);
}

TEST_F(SensorsManagerTest, AReaderNeverSeesAFixMadeOfTwoUpdates)
{
    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
    storeSetting("locationSources", entries({sourceEntry("InputAdapterXPlanePlugin", true, true),
                                             sourceEntry("InputAdapterSystemGPS", false, true)}));
    makeManager();
    start();
    xplane.adapter()->connect(true);
    // Each walk hands over a fix whose fields all carry the walk's number,
    // while a thread of its own keeps reading the published state.
    std::atomic<bool> done {false};
    // Written by the reader thread and read by the test's thread, hence atomic.
    std::atomic<int> mixed {0}, reads {0};
    std::thread reader([&] {
        while (!done) {
            double latitude, longitude, timestamp, horizontal, vertical;
            manager->getLatitude(latitude, longitude, timestamp, horizontal, vertical);
            // The three fields are equal in each delivered fix, so a difference means that the
            // read mixed two updates. The reader starts before the first fix, so the initial state
            // has to satisfy this as well.
            if (latitude != longitude || longitude != timestamp)
                ++mixed;
            ++reads;
        }
    });
    // Ends the reader on each way out of the test. A failing ASSERT returns early, and destroying
    // a thread that is still joinable terminates the process. Declared after the thread, this
    // guard is destroyed before it.
    struct StopReading {
        std::atomic<bool>& done;
        std::thread& reader;
        ~StopReading()
        {
            // The flag has to be set before the join, or the reader would loop on and the join
            // would not return.
            done = true;
            reader.join();
        }
    } stopReading {done, reader};
    // However busy the machine, the reader reads from before the first fix
    // to after the last, and each fix is awaited until its walk took it.
    ASSERT_TRUE(runUntil([&] { return reads.load() > 0; }));
    for (int walk = 1; walk <= 20; ++walk) {
        xplane.adapter()->deliver([walk](SensorsState& s) {
            s.latitude = s.longitude = s.GPSTimestamp = walk;
            s.isLocationValid = true;
        });
        ASSERT_TRUE(runUntil([&] { return manager->state().latitude == walk; })) << walk;
    }
    const int readsBeforeTheEnd = reads.load();
    ASSERT_TRUE(runUntil([&] { return reads.load() > readsBeforeTheEnd; }));
    EXPECT_EQ(mixed.load(), 0);
}

TEST_F(SensorsManagerTest, ALongStillnessInTheBackgroundEndsTheApplicationItsNormalWay)
{
    // A speed of 1.0 counts as standing still and 2.0 as moving, so only the first row leads to
    // termination.
    struct Case {
        double speed;
        bool ends;
    } cases[] = {{1.0, true}, {2.0, false}};
    // No source moves the speed the test sets.
    storeSetting("locationSources", entries({sourceEntry("InputAdapterSystemGPS", false, true)}));
    for (const Case& c : cases) {
        BaseAutoreleasePool round;  // lets each round's manager go with the round
        makeManager();
        int terminations = 0;
        // The counter's address doubles as the observer's identity. The observer is removed under
        // the same address before the counter goes out of scope at the end of the round.
        NSNotificationCenter::defaultCenter()->addObserver(
            &terminations, [&](NSNotification*) { ++terminations; },
            NSString::stringWithUTF8String(UIApplicationWillTerminateNotification).get(), nullptr);
        manager->updateState([&](SensorsState& s) { s.speed = c.speed; });
        manager->checkTimeout();  // in the foreground: the last sign of movement is now
        manager->setBackground();
        for (int minute = 0; minute < 9; ++minute) {
            // Time moves in steps of one minute, and the loop is run until it has nothing left to
            // do, so that the manager's checks happen minute by minute instead of once after a
            // long jump.
            clock.advance(60);
            while (loop->runOnce()) {
            }
        }
        // Nine minutes of stillness are not enough. The three further minutes below make twelve,
        // so the limit lies in between.
        EXPECT_EQ(terminations, 0) << c.speed;
        for (int minute = 0; minute < 3; ++minute) {
            clock.advance(60);
            while (loop->runOnce()) {
            }
        }
        // Exactly one termination: the checks in the remaining minutes must not post it again.
        EXPECT_EQ(terminations, c.ends ? 1 : 0) << c.speed;
        NSNotificationCenter::defaultCenter()->removeObserver(&terminations);
        // Released while the round's pool still exists, so that whatever the pool holds for this
        // manager goes before the next round makes its own.
        manager.reset();
    }
}

// Takes the recorder's place and keeps the latitude of each registered location in call order,
// which is enough to tell which fixes arrived and how many.
class RecordingStandIn : public FlightRecording {
public:
    void registerLocationLat(double latitude, double, double, double, double, double) override
    {
        latitudes.push_back(latitude);
    }
    std::vector<double> latitudes;
};

TEST_F(SensorsManagerTest, TheSharedRecorderHearsPublishedFixesWhileItsSettingIsOn)
{
    auto recorder = makeRef<RecordingStandIn>();
    FlightRecording::setSharedRecording(recorder);
    makeManager();
    manager->updateState([](SensorsState& s) {
        s.latitude = 45;
        s.isLocationValid = true;
    });
    // The setting has not been switched on yet, so this valid fix must not reach the recorder.
    manager->refreshLocation();
    EXPECT_TRUE(recorder->latitudes.empty());

    storeSetting(SettingKeys::kEnableFlightRecorderKey, NSNumber::numberWithBool(true));
    // Has the manager take up the changed setting before the next refresh.
    manager->updateUnits();
    manager->refreshLocation();
    // A single entry shows that the fix published before the setting was on is not handed over
    // afterwards.
    EXPECT_EQ(recorder->latitudes, std::vector<double>{45});

    storeSetting(SettingKeys::kEnableFlightRecorderKey, NSNumber::numberWithBool(false));
    manager->updateUnits();
    manager->refreshLocation();
    EXPECT_EQ(recorder->latitudes.size(), 1u);
    FlightRecording::setSharedRecording(nullptr);
}

TEST_F(SensorsManagerTest, WhereTheModelKnowsNoVariationTheLastKnownOneStands)
{
    makeManager();
    // Sets a valid fix and publishes it with refreshLocation, which is where the manager works out
    // the variation for the new position.
    auto moveTo = [&](double latitude, double longitude) {
        manager->updateState([=](SensorsState& s) {
            s.latitude = latitude;
            s.longitude = longitude;
            s.course = 100;
            s.isLocationValid = true;
        });
        manager->refreshLocation();
    };
    moveTo(90, 0);  // the pole before any variation was known
    EXPECT_EQ(manager->magneticVariation(), 0);
    EXPECT_FALSE(manager->isMagneticVariationKnown());

    moveTo(46.5, 6.6);
    const double known = manager->magneticVariation();
    ASSERT_TRUE(manager->isMagneticVariationKnown());
    // Makes sure that the known value is well away from 0, so that the comparison after the return
    // to the pole cannot be met by a variation that was merely reset.
    EXPECT_GT(std::fabs(known), 0.5);

    moveTo(90, 0);
    // The old value stays in use while the flag reports that it does not belong to this position.
    EXPECT_EQ(manager->magneticVariation(), known);
    EXPECT_FALSE(manager->isMagneticVariationKnown());
    manager->setTrueHeading(100);
    // Magnetic is true minus variation: with a variation of 3, a true heading of 100 would read
    // 97. The course was set to 100 in moveTo, so both give the same result.
    EXPECT_DOUBLE_EQ(manager->getMagneticHeading(), 100 - known);
    EXPECT_DOUBLE_EQ(manager->magneticCourse(), 100 - known);
    // The bearing from the pole to another point must remain a number even though the model has no
    // variation there.
    EXPECT_FALSE(std::isnan(manager->magneticAngleToLat(90, 10)));
}

TEST_F(SensorsManagerTest, DisplayTextsFollowTheUnitSettings)
{
    storeSetting(SettingKeys::kUnitsKey, NSNumber::numberWithLongLong(2));
    storeSetting(SettingKeys::kHeightUnitKey, NSNumber::numberWithLongLong(1));
    storeSetting(SettingKeys::kCoordinateModeKey, NSNumber::numberWithLongLong(2));
    makeManager();
    // The inputs are metres and metres per second: 1852 m rounds to 1.9 km, and 10 m/s times 3.6
    // is 36 km/h.
    EXPECT_EQ(manager->formattedDistance(1852), "1.9 km");
    EXPECT_EQ(manager->formattedSpeed(10), "36 km/h");
    EXPECT_EQ(manager->formattedAltitude(1000), "1000 m");
    EXPECT_EQ(manager->formattedVerticalSpeed(2.54), "2.5 m/s");
    // Half a degree becomes 30 minutes with three decimals, and the degrees are padded to three
    // digits.
    EXPECT_EQ(manager->formattedCoordinates(47.5, false), "N 047°30.000");

    // Created after the manager, so it counts only what the unit change below sets off.
    PlatformNotificationCounter heard({SensorsManager::kLocationDidUpdateNotification});
    storeSetting(SettingKeys::kUnitsKey, NSNumber::numberWithLongLong(0));
    // The manager listens for this notification, rereads the units and posts one location update.
    // It all happens during the post, as the checks follow without running the loop.
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(SettingKeys::kUnitsChangedNotification), nullptr, nullptr);
    EXPECT_EQ(manager->formattedDistance(1852), "1.0 nm");
    EXPECT_EQ(heard.counts[SensorsManager::kLocationDidUpdateNotification], 1);
}

TEST_F(SensorsManagerTest, PositionAndBearingsAreTakenFromThePublishedFix)
{
    makeManager();
    // The state is set without a refresh: distances and bearings read the current position
    // directly.
    manager->updateState([](SensorsState& s) {
        s.latitude = 46;
        s.longitude = 7;
    });
    // One degree of latitude. The tolerance of 5 m is tight enough to pin the earth radius in use:
    // 6371 km would give about 111195 m.
    EXPECT_NEAR(manager->distanceToLat(47, 7), 111226, 5);
    // The great circle to a point due east on the same parallel sets out slightly north of east:
    // half of 1° times sin 46° is about 0.36°, which gives 89.64.
    EXPECT_NEAR(manager->angleToLat(46, 8), 89.64, 0.01);
    EXPECT_NEAR(manager->angleToLat(45, 7), 180, 1e-4);
}

}  // namespace
