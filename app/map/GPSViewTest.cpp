#include "app/map/GPSView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/map/MapViewTestSupport.h"
#include "app/sensors/InputAdapterFlightReplay.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Maps of the tests' own: the shared one would run the process's sensor hub.
using GPSViewTest = MapViewTest;

std::string targetOf(GPSView* map)
{
    NSDictionary* target = map->selectedWaypoint();
    if (!target)
        return "none";
    auto* identifier = dynamic_cast<NSString*>(target->objectForKey(NSString::stringWithUTF8String("waypoint_id").get()).get());
    return identifier ? identifier->text() : "?";
}

TEST(GPSViewRectTest, TheRectangleAroundAPointIsTheSquareInscribedInItsCircle)
{
    const CGRect equator = GPSView::getRectForPoint(7, 0, 6);
    const double h = 6.0 / 60 / std::sqrt(2.0);
    EXPECT_NEAR(CGRectGetMidX(equator), 7, 1e-6);
    EXPECT_NEAR(CGRectGetMidY(equator), 0, 1e-6);
    EXPECT_NEAR(equator.size.height, 2 * h, 1e-6);
    EXPECT_NEAR(equator.size.width, 2 * h, 1e-6);
    // At 60 degrees a degree of longitude is half as long: twice as many of them.
    const CGRect north = GPSView::getRectForPoint(7, 60, 6);
    EXPECT_NEAR(north.size.width, 4 * h, 1e-5);
    EXPECT_NEAR(north.size.height, 2 * h, 1e-6);
}

TEST_F(GPSViewTest, TheClearButtonAsksOnlyWhenThereIsSomethingToClear)
{
    AlertPresenter::sharedPresenter()->reset();
    map->clearAll();
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownActionSheets().empty()) << "nothing to clear, nothing asked";

    map->setWaypoint(waypoint("LFMN", 43.66, 7.21));
    struct Case {
        const char* answer;
        bool cleared;
    };
    for (const Case& c : {Case {"cancel", false}, Case {"kClearAll", true}}) {
        SCOPED_TRACE(c.answer);
        AlertPresenter::sharedPresenter()->reset();
        map->clearAll();
        std::vector<Ref<UIActionSheet>> sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
        ASSERT_EQ(sheets.size(), 1u);
        UIActionSheet* sheet = sheets[0].get();
        EXPECT_EQ(sheet->title()->text(), localizedText("kClearSelection"));
        ASSERT_EQ(sheet->numberOfButtons(), 2) << "no approach chart: clear and cancel only";
        const long index = std::string(c.answer) == "cancel" ? sheet->cancelButtonIndex() : sheet->destructiveButtonIndex();
        EXPECT_EQ(sheet->buttonTitleAtIndex(index)->text(), localizedText(c.answer));
        sheet->tapButtonAtIndex(index);
        EXPECT_EQ(targetOf(map.get()), c.cleared ? "none" : "LFMN");
        EXPECT_EQ(map->directToString().empty(), c.cleared);
    }
    AlertPresenter::sharedPresenter()->reset();
}

TEST_F(GPSViewTest, TheNearestAirportBecomesTheTargetAfterAskingWhenOneIsSet)
{
    AlertPresenter::sharedPresenter()->reset();
    fly({.latitude = 43.60, .longitude = 7.20, .horizontalAccuracy = 5, .verticalAccuracy = 7, .course = 90,
         .speed = 50, .altitude = 300});
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(4);
    nearby->addObject(nearbyWaypoint("HELI", 2, 43.601, 7.201));  // nearest, but no airport
    nearby->addObject(nearbyWaypoint("FAR", 1, 43.70, 7.20));
    nearby->addObject(nearbyWaypoint("NEAR", 1, 43.65, 7.20));
    map->setCachedNearbyWaypoints(nearby);

    map->selectNearestAirfield();
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownAlerts().empty()) << "no target: nothing to ask";
    EXPECT_EQ(targetOf(map.get()), "NEAR");
    EXPECT_TRUE(map->filteredMask() & 2u) << "airports stay shown";

    struct Case {
        long answer;
        const char* target;
    };
    for (const Case& c : {Case {0, "FAR"}, Case {1, "NEAR"}}) {
        SCOPED_TRACE(c.answer);
        map->setWaypoint(nearbyWaypoint("FAR", 1, 43.70, 7.20));
        AlertPresenter::sharedPresenter()->reset();
        map->selectNearestAirfield();
        std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title()->text(), localizedText("kSelectNearestAirfield"));
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0)->text(), localizedText("kKeepCurrent"));
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1)->text(), localizedText("kGotoNearest"));
        alerts[0]->tapButtonAtIndex(c.answer);
        EXPECT_EQ(targetOf(map.get()), c.target);
    }

    // No airport around: the map is cleared and stays without a target.
    Ref<NSMutableArray> none = NSMutableArray::arrayWithCapacity(1);
    none->addObject(nearbyWaypoint("HELI", 2, 43.601, 7.201));
    map->setCachedNearbyWaypoints(none);
    map->_selectNearestAirfield();
    EXPECT_EQ(targetOf(map.get()), "none");
    AlertPresenter::sharedPresenter()->reset();
}

TEST_F(GPSViewTest, TheReplayToolbarBringsThePlayerButtonAndTakesItAway)
{
    map->updatePlayerButton();
    EXPECT_TRUE(map->playerButton()->isHidden());

    auto toolbar = makeRef<UIView>(CGRectMake(0, 0, 320, 44));
    map->setReplayToolbar(toolbar);
    map->updatePlayerButton();
    EXPECT_FALSE(map->playerButton()->isHidden());
    EXPECT_EQ(toolbar->superview(), map.get());

    map->hideReplayToolbar();
    EXPECT_TRUE(map->playerButton()->isHidden());
    EXPECT_EQ(toolbar->superview(), nullptr);
    EXPECT_EQ(map->replayToolbar(), nullptr);
}

TEST_F(GPSViewTest, ClosingTheReplayTakesItsBarAndTheTrackOffTheMap)
{
    map->setReplayToolbar(makeRef<UIView>(CGRectMake(0, 0, 320, 44)));
    map->updatePlayerButton();
    map->addFlightPathPoint({46.5, 6.6});
    ASSERT_FALSE(map->playerButton()->isHidden());

    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(InputAdapterFlightReplay::kReplayDidCloseNotification), nullptr, nullptr);
    EXPECT_EQ(map->replayToolbar(), nullptr);
    EXPECT_TRUE(map->playerButton()->isHidden());
    EXPECT_TRUE(map->flightPath().empty());
}

TEST_F(GPSViewTest, AStartedReplaySwitchesThePlayerButtonOnAndItsCloseOff)
{
    ASSERT_TRUE(map->playerButton()->isHidden());
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(InputAdapterFlightReplay::kReplayDidStartNotification), nullptr, nullptr);
    EXPECT_FALSE(map->playerButton()->isHidden());

    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(InputAdapterFlightReplay::kReplayDidCloseNotification), nullptr, nullptr);
    EXPECT_TRUE(map->playerButton()->isHidden());
}

// The aircraft side announces a new default; the map takes that aircraft's
// symbol from the source without being asked, and only then.
TEST_F(GPSViewTest, ANewDefaultAircraftChangesTheMapsSymbol)
{
    struct SharedSetReset {
        ~SharedSetReset()
        {
            BitmapSet::setDefaultSymbolSource(nullptr);
            BitmapSet::clearSharedSet();
        }
    } reset;
    BitmapSet::Symbol flown {"GLD", "Orange"};
    BitmapSet::setDefaultSymbolSource([&flown] { return flown; });
    BitmapSet::clearSharedSet();
    map->updatePlaneWidget();
    ASSERT_EQ(map->planeSymbolSet()->name(), "GLD");

    flown = {"HELO", "Red"};
    EXPECT_EQ(map->planeSymbolSet()->name(), "GLD") << "the set is kept until the default changes";
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(AircraftInfo::kDefaultAircraftDidChangeNotification), nullptr, nullptr);
    EXPECT_EQ(map->planeSymbolSet()->name(), "HELO");
    EXPECT_EQ(map->planeSymbolSet()->color(), "Red");
    EXPECT_EQ(map->planeSymbolSet(), BitmapSet::sharedSet().get());
}

using GPSViewLayersTest = MapViewTest;

TEST_F(GPSViewLayersTest, TheLayerTreeHasItsFiveLayersInOrderWithTheViewAsDrawer)
{
    CALayer* root = map->layer();
    std::vector<CALayer*> own;
    for (const Ref<CALayer>& layer : root->sublayers())
        if (layer.get() != map->playerButton()->layer())
            own.push_back(layer.get());
    EXPECT_EQ(own, (std::vector<CALayer*>{map->rotationLayer(), map->scaleAndInfoLayer()}));
    const auto& inner = map->rotationLayer()->sublayers();
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0].get(), map->terrainLayer());
    EXPECT_EQ(inner[1].get(), map->overlayLayer());
    EXPECT_EQ(inner[2].get(), map->navplanLayer());
    EXPECT_EQ(map->terrainLayer()->delegate(), nullptr) << "the map manager fills the terrain layer";
    for (CALayer* drawn : {map->overlayLayer(), map->navplanLayer(), map->scaleAndInfoLayer()})
        EXPECT_EQ(drawn->delegate(), map->layerDelegate());
    EXPECT_EQ(map->layerDelegate()->theView, map.get());
    for (CALayer* layer : {map->rotationLayer(), map->terrainLayer(), map->overlayLayer(), map->navplanLayer(),
                           map->scaleAndInfoLayer()})
        EXPECT_EQ(layer->actions(), PLDLayer::nullActions());
}

TEST_F(GPSViewLayersTest, TheInnerLayersAreSquaresOfTheDiagonalCentredOnTheView)
{
    struct Case {
        double width, height, side;
    };
    const Case cases[] = {
        {768, 1024, 1280},                       // the tablet, portrait
        {1024, 768, 1280},                       // and landscape
        {320, 480, std::sqrt(320.0 * 320 + 480 * 480)},
        {320, 411, std::sqrt(320.0 * 320 + 411 * 411)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        map->setFrame(CGRectMake(0, 0, c.width, c.height));
        map->layoutSubviews();
        const CGRect square = map->rotationLayer()->bounds();
        EXPECT_NEAR(square.size.width, c.side, 1e-9);
        EXPECT_NEAR(square.size.height, c.side, 1e-9);
        EXPECT_NEAR(map->rotationLayer()->position().x, c.width / 2, 1e-9);
        EXPECT_NEAR(map->rotationLayer()->position().y, c.height / 2, 1e-9);
        for (CALayer* inner : {map->terrainLayer(), map->overlayLayer(), map->navplanLayer()}) {
            EXPECT_NEAR(inner->bounds().size.width, c.side, 1e-9);
            EXPECT_NEAR(inner->position().x, c.side / 2, 1e-9);
            EXPECT_NEAR(inner->position().y, c.side / 2, 1e-9);
        }
        EXPECT_DOUBLE_EQ(map->scaleAndInfoLayer()->bounds().size.width, c.width);
        EXPECT_DOUBLE_EQ(map->scaleAndInfoLayer()->bounds().size.height, c.height);
        EXPECT_NEAR(map->contextRect().size.width, c.side, 1e-9);
    }
}

TEST_F(GPSViewLayersTest, ALayoutUnturnsTheMapAndSchedulesOneDisplayUpdateHalfASecondLater)
{
    map->setRotable(true);
    fly({.course = 90, .speed = 50});
    map->updateCourse(nullptr);
    ASSERT_NEAR(degrees(map->overlayLayer()), 270, 1e-6);

    map->layoutSubviews();
    map->layoutSubviews();
    EXPECT_NEAR(degrees(map->overlayLayer()), 0, 1e-6);
    EXPECT_TRUE(map->displayUpdatePending());
    ScriptedFix there {.latitude = 44, .longitude = 7.5};
    fly(there);
    sensors.clock.advance(0.4);
    while (sensors.loop->runOnce()) {
    }
    EXPECT_DOUBLE_EQ(map->currentPanLatitude(), 0) << "not before half a second";
    sensors.clock.advance(0.2);
    while (sensors.loop->runOnce()) {
    }
    EXPECT_DOUBLE_EQ(map->currentPanLatitude(), 44);
    EXPECT_FALSE(map->displayUpdatePending());
}

TEST_F(GPSViewLayersTest, PositionLayersUndoesTheGestureStretch)
{
    map->setZooming(true);
    map->setCurrentScaleFactor(2);
    map->mySetNeedsDisplay();
    EXPECT_DOUBLE_EQ(map->overlayLayer()->affineTransform().a, 2);
    map->setZooming(false);
    map->positionLayers();
    for (CALayer* drawn : {map->overlayLayer(), map->navplanLayer()}) {
        EXPECT_NEAR(drawn->affineTransform().a, 1, 1e-12);
        EXPECT_NEAR(drawn->position().x, 640, 1e-9);
        EXPECT_TRUE(drawn->needsDisplay());
    }
}

using GPSViewSettingsTest = MapViewTest;

TEST_F(GPSViewSettingsTest, TheScaleIsClampedOnRestoreAndOnStore)
{
    struct Case {
        double stored, restored;
    };
    const Case cases[] = {
        {0.5, 1.384615421295166}, {1.3846154, 1.384615421295166}, {17.4, 17.4}, {1125, 1125},
        {5000, 1125},           {NAN, 1.384615421295166},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Ref<NSMutableDictionary> saved = NSMutableDictionary::dictionaryWithCapacity(1);
        saved->setObject(NSNumber::numberWithDouble(c.stored), NSString::stringWithUTF8String("currentScale"));
        map->setSettings(saved.get());
        EXPECT_NEAR(map->currentScale(), c.restored, 1e-12);

        map->setCurrentScale(c.stored);
        Ref<NSMutableDictionary> written = map->settings();
        auto* scale = dynamic_cast<NSNumber*>(written->objectForKey(NSString::stringWithUTF8String("currentScale").get()).get());
        ASSERT_NE(scale, nullptr);
        EXPECT_NEAR(scale->doubleValue(), c.restored, 1e-5);
        EXPECT_NEAR(map->currentScale(), c.restored, 1e-12) << "the live field is clamped too";
    }
    map->setSettings(nullptr);
    EXPECT_DOUBLE_EQ(map->currentScale(), static_cast<double>(17.4f));
}

TEST_F(GPSViewSettingsTest, ARoundTripKeepsTheTargetPositionsScaleAndModeAndTheSavedOrigin)
{
    fly({.latitude = 43.6, .longitude = 7.2});
    map->updateDisplay(nullptr);
    map->setWaypoint(waypoint("LFMD", 43.54, 6.95));
    map->setRotable(true);
    map->setCurrentScale(70);
    Ref<NSMutableDictionary> saved = map->settings();
    EXPECT_EQ(saved->objectForKey(NSString::stringWithUTF8String("flightPlan").get()), nullptr);

    fly({.latitude = 45, .longitude = 5});
    auto restored = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager());
    restored->setSettings(saved.get());
    EXPECT_EQ(restored->directToString(), "LFMD");
    EXPECT_DOUBLE_EQ(restored->referenceLat(), 43.54);
    EXPECT_DOUBLE_EQ(restored->referenceLon(), 6.95);
    EXPECT_DOUBLE_EQ(restored->originLat(), 43.6) << "the saved origin, not the fix of the restore";
    EXPECT_DOUBLE_EQ(restored->originLon(), 7.2);
    EXPECT_DOUBLE_EQ(restored->latestValidLatitude(), 43.6);
    EXPECT_DOUBLE_EQ(restored->latestValidLongitude(), 7.2);
    EXPECT_NEAR(restored->currentScale(), 70, 1e-5);
    EXPECT_TRUE(restored->rotable());
}

TEST_F(GPSViewSettingsTest, ASavedPlanPathWinsOverTheSavedTarget)
{
    Ref<NSMutableDictionary> saved = NSMutableDictionary::dictionaryWithCapacity(2);
    saved->setObject(waypoint("LFMN", 43.66, 7.21), NSString::stringWithUTF8String("selectedWaypoint"));
    saved->setObject(NSString::stringWithUTF8String("plans/loop.nav"), NSString::stringWithUTF8String("flightPlan"));
    map->setSettings(saved.get());
    EXPECT_EQ(map->flightPlanPath(), "plans/loop.nav");
    EXPECT_TRUE(map->directToString().empty());
    EXPECT_EQ(map->selectedWaypoint(), nullptr);
}

TEST_F(GPSViewSettingsTest, TheFirstRestoreWritesTheDefaultWaypointFilterAndKeepsAStoredOne)
{
    Ref<NSString> filterKey = NSString::stringWithUTF8String("filteredMask");
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(filterKey.get());
    map->setSettings(nullptr);
    EXPECT_EQ(map->filteredMask(), 0x1ffffffeu);
    auto* written = dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(filterKey.get()).get());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->longLongValue(), 0x1ffffffe);
    EXPECT_FALSE(written->longLongValue() & 1) << "type 0 is not drawn";

    setting("filteredMask", 6);
    setting("widgetsMask", 9);
    map->setSettings(nullptr);
    EXPECT_EQ(map->filteredMask(), 6u);
    EXPECT_EQ(map->displayOptionsMask(), 9);
}

TEST_F(GPSViewSettingsTest, TheMapModeSettingChoosesMagneticNorth)
{
    const struct {
        long long mode;
        bool magnetic;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        setting("mapMode", c.mode);
        map->updateUnits();
        EXPECT_EQ(map->useMagneticNorth(), c.magnetic) << c.mode;
    }
    EXPECT_EQ(InstrumentSetupBar::text(dataBar->trackModeLabel()), "TRK");
}

}  // namespace
