// One position fix on the route screen in flight mode: the live figures of a
// 200-leg active plan (distance, course, heading with the wind triangle and
// time of every leg ahead of the aircraft), in magnetic and in true angles.
// The budget is 1 ms per fix on one core.
#include <benchmark/benchmark.h>

#include "app/navplan/ActiveNavPlanFigures.h"
#include "app/navplan/NavPlanRecord.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

constexpr int kLegs = 200;

// A zig-zag north-east across the Alps, 201 waypoints.
Ref<NSMutableArray> alpineRoute()
{
    Ref<NSMutableArray> legs = NSMutableArray::arrayWithCapacity(kLegs + 1);
    for (int i = 0; i <= kLegs; ++i) {
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
        record->setObject(nsString("WP" + std::to_string(i)), nsString(NavPlanRecord::kIdentifierKey));
        record->setObject(NSNumber::numberWithDouble(45.5 + i * 0.01), nsString(NavPlanRecord::kLatitudeKey));
        record->setObject(NSNumber::numberWithDouble(6.0 + (i % 2) * 0.05 + i * 0.02),
                          nsString(NavPlanRecord::kLongitudeKey));
        legs->addObject(record);
    }
    return legs;
}

void FlightModeFix(benchmark::State& state)
{
    TemporaryDevice device;
    const Ref<NSMutableArray> legs = alpineRoute();
    ActiveNavPlanFigures figures;
    ActiveNavPlanFigures::Aircraft aircraft {4200, 57, 51};
    ActiveNavPlanFigures::Flight flight {50.9, 12, 250, state.range(0) != 0};
    figures.update(legs.get(), 1, aircraft, flight);  // the dictionaries made once
    for (auto _ : state) {
        aircraft.distanceToCurrent -= 1;
        figures.update(legs.get(), 1, aircraft, flight);
        benchmark::DoNotOptimize(figures.remainingTime());
    }
    state.SetLabel(state.range(0) ? "magnetic" : "true");
}
BENCHMARK(FlightModeFix)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
