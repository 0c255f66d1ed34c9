#include <functional>

#include "app/instruments/ADFView.h"
#include "app/instruments/AltimeterView.h"
#include "app/instruments/CompassView.h"
#include "app/instruments/HSIView.h"
#include "app/instruments/InstrumentTestSupport.h"
#include "app/instruments/SpeedMeterView.h"
#include "app/instruments/VORView.h"
#include "app/instruments/VariometerView.h"

namespace {

using InstrumentSnapshotTest = InstrumentTest;

// Each instrument of the default set on its screen, at rest on the ground,
// in a climbing turn towards a waypoint, and without a valid fix; for a
// person to look at in build/snapshots.
TEST_F(InstrumentSnapshotTest, EveryDefaultInstrumentAtRestInATurnAndWithoutAFix)
{
    struct Instrument {
        const char* identifier;
        std::function<Ref<CircularInstrumentView>()> make;
    };
    const Instrument instruments[] = {
        {"HSI", [this] { return Ref<CircularInstrumentView>(make<HSIView>()); }},
        {"VOR", [this] { return Ref<CircularInstrumentView>(make<VORView>()); }},
        {"ADF", [this] { return Ref<CircularInstrumentView>(make<ADFView>()); }},
        {"Speed", [this] { return Ref<CircularInstrumentView>(make<SpeedMeterView>()); }},
        {"Variometer", [this] { return Ref<CircularInstrumentView>(make<VariometerView>()); }},
        {"Altimeter", [this] { return Ref<CircularInstrumentView>(make<AltimeterView>()); }},
        {"Compass", [this] { return Ref<CircularInstrumentView>(make<CompassView>()); }},
    };
    struct State {
        const char* name;
        ScriptedFix fix;
        float ring;
    } states[] = {
        {"rest", {.speed = 0, .altitude = 430}, 0},
        {"turn", {.course = 135, .speed = 55, .altitude = 1650, .magneticVariation = 2, .verticalSpeed = 2.5}, 120},
        {"nofix", {.horizontalAccuracy = -1, .verticalAccuracy = -1, .valid = false}, 0},
    };
    for (const Instrument& instrument : instruments)
        for (const State& state : states) {
            SCOPED_TRACE(testing::Message() << instrument.identifier << " " << state.name);
            fly(state.fix);
            Ref<CircularInstrumentView> view = instrument.make();
            view->setRingAngle(state.ring);
            view->setWaypoint(waypoint("LSGG", "Geneva", 46.75, 6.95));
            Shown shown(view, instrument.identifier);
            view->updateDisplay(nullptr);
            view->updateCourse(nullptr);
            view->hideInformationLayer();
            ASSERT_TRUE(view->layerSetupDone());
            ASSERT_TRUE(view->backgroundLayer() && view->backgroundLayer()->contents());
            EXPECT_TRUE(harness.snapshot(std::string("instruments-") + instrument.identifier + "-" + state.name + ".png",
                                         shown.controller->view(), 1));
        }
}

}  // namespace
