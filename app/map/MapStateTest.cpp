#include "app/map/MapState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/map/MapViewTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Counts the target changes (or another notification) of one state.
class TargetChanges {
public:
    explicit TargetChanges(const MapState* state, const char* name = MapState::kTargetDidChangeNotification)
    {
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [this](NSNotification*) { ++count; }, NSString::stringWithUTF8String(name).get(), state);
    }
    ~TargetChanges() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    TargetChanges(const TargetChanges&) = delete;
    TargetChanges& operator=(const TargetChanges&) = delete;
    int count = 0;
};

TEST(MapStateTest, TheKeptScaleStaysWithinTheMapsRange)
{
    struct Case {
        double given, kept;
    };
    const Case cases[] = {
        {0.5, MapState::kMinScale},
        {std::numeric_limits<double>::quiet_NaN(), MapState::kMinScale},
        {5000, 1125},
        {1125, 1125},
        {17.4, 17.4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapState::clampedScale(c.given), c.kept) << c.given;
    // The lower bound is the single-precision constant, widened.
    EXPECT_EQ(MapState::clampedScale(0), 1.384615421295166);
    EXPECT_EQ(MapState().scale(), MapState::kDefaultScale);
}

TEST(MapStateTest, OnlyAChangedTargetIsAnnounced)
{
    Ref<MapState> state = makeRef<MapState>();
    Ref<MapState> other = makeRef<MapState>();
    TargetChanges changes(state.get());
    Ref<NSDictionary> sion = waypoint("LSGS", "Sion", 46.219, 7.327);

    state->setTarget({sion, 46.219, 7.327, 46.5, 6.6});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(state->target().waypoint.get(), sion.get());
    EXPECT_EQ(state->target().originLongitude, 6.6);

    state->setTarget({sion, 46.219, 7.327, 46.5, 6.6});
    EXPECT_EQ(changes.count, 1) << "the same target again";
    state->setTarget({sion, 46.219, 7.327, 46.0, 6.6});
    EXPECT_EQ(changes.count, 2) << "a new origin of the leg";
    other->setTarget({sion, 46.219, 7.327, 46.0, 6.6});
    EXPECT_EQ(changes.count, 2) << "another map's state";
    state->setTarget({});
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(state->target().waypoint, nullptr);
    EXPECT_EQ(state->target().referenceLatitude, 0);
}

// The map view keeps what it shows in its state: a fix moves the centre
// unless the pilot panned, the target and its leg land there, and restored
// settings too.
using MapStateOfTheViewTest = MapViewTest;

TEST_F(MapStateOfTheViewTest, TheMapWritesWhatItShowsIntoItsState)
{
    Ref<MapState> state = makeRef<MapState>();
    Ref<GPSView> view = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager(), nullptr, state.get());
    ASSERT_EQ(view->state(), state.get());
    ScriptedFix fix;
    fix.latitude = 46.5;
    fix.longitude = 6.6;
    fly(fix);
    view->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(state->centreLatitude(), 46.5);
    EXPECT_DOUBLE_EQ(state->centreLongitude(), 6.6);

    state->setPanned(true);
    state->setCentre(7.0, 46.0);
    fix.latitude = 46.6;
    fly(fix);
    view->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(state->centreLongitude(), 7.0) << "a panned map stays where the pilot put it";
    EXPECT_DOUBLE_EQ(state->latestValidLatitude(), 46.6);
    EXPECT_DOUBLE_EQ(view->currentPanLongitude(), 7.0);

    TargetChanges changes(state.get());
    Ref<NSDictionary> sion = waypoint("LSGS", 46.219, 7.327);
    view->setWaypoint(sion);
    EXPECT_GE(changes.count, 1);
    EXPECT_EQ(state->target().waypoint.get(), sion.get());
    EXPECT_DOUBLE_EQ(state->target().referenceLongitude, 7.327);
    EXPECT_DOUBLE_EQ(state->target().originLatitude, 46.6);

    // Restored settings: the saved origin replaces the one taken from the fix.
    Ref<NSMutableDictionary> saved = view->settings();
    saved->setObject(NSNumber::numberWithDouble(45.9), NSString::stringWithUTF8String("originLat"));
    saved->setObject(NSNumber::numberWithDouble(5000), NSString::stringWithUTF8String("currentScale"));
    saved->setObject(NSNumber::numberWithBool(true), NSString::stringWithUTF8String("rotable"));
    view->setSettings(saved.get());
    EXPECT_DOUBLE_EQ(state->target().originLatitude, 45.9);
    EXPECT_EQ(state->scale(), MapState::kMaxScale);
    EXPECT_TRUE(state->trackUp());
    EXPECT_TRUE(view->rotable());
}

TEST(MapStateTest, TheDisplayOptionsKeepWhatTheMapCanShowAndAnnounceChanges)
{
    TemporaryDevice device;
    Ref<MapState> state = makeRef<MapState>();
    TargetChanges changes(state.get(), MapState::kDisplayDidChangeNotification);
    EXPECT_EQ(state->filteredMask(), 0x1ffffffeu) << "every type at first";
    struct Case {
        uint32_t given, kept;
    };
    for (const Case c : {Case{0xffffffff, 0x1ffffffe}, Case{0x3ffffff, 0x3fffffe}, Case{1, 0}, Case{0x1002, 0x1002}}) {
        state->setFilteredMask(c.given);
        EXPECT_EQ(state->filteredMask(), c.kept) << std::hex << c.given;
    }
    EXPECT_EQ(changes.count, 3) << "all types on a fresh state is no change";
    state->setFilteredMask(0x1003);
    EXPECT_EQ(changes.count, 3) << "the same kept mask is no change";

    state->setWidgetMask(5);
    state->setWidgetMask(5);
    state->setNightMode(true);
    state->setTerrainDisabled(true);
    state->setTerrainDisabled(true);
    EXPECT_EQ(changes.count, 6);
    EXPECT_EQ(state->widgetMask(), 5);
    EXPECT_TRUE(state->nightMode());
    EXPECT_TRUE(state->terrainDisabled());
    auto* stored = dynamic_cast<NSNumber*>(
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String("terrainDisabled").get()).get());
    ASSERT_NE(stored, nullptr) << "the tile walk reads the setting";
    EXPECT_TRUE(stored->boolValue());
}

} // namespace
