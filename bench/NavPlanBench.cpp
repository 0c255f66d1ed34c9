// The totals of a 200-leg navigation plan (legs, distance, time with the wind
// triangle, fuel, and the editor's running time and distance to the last
// leg), against the same great-circle and wind-triangle arithmetic over plain
// arrays of doubles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/aircraft/Aircraft.h"
#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanRecord.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr int kLegs = 200;
constexpr double kSpeed = 50.9;
constexpr int kWindSpeed = 12, kWindFrom = 250;

struct Point {
    double latitude, longitude;
};

// A zig-zag north-east across the Alps.
std::vector<Point> route()
{
    std::vector<Point> points;
    for (int i = 0; i <= kLegs; ++i)
        points.push_back({45.5 + i * 0.01, 6.0 + (i % 2) * 0.05 + i * 0.02});
    return points;
}

// A device whose default aircraft flies at kSpeed and burns 30 kg an hour.
struct Device {
    Device()
    {
        std::string list = device.root() + "/aircraft";
        TemporaryDevice::writeFile(list + "/HB-BEN/profileGeneral.json",
                                   R"({"general": {"callsign": "HB-BEN", "standard_cruise_speed_mps": 50.9,
                                       "fuel_flow_at_standard_power_settings": 30}})");
        Aircraft::setAircraftListPath(NSString::stringWithUTF8String(list.c_str()));
        Aircraft::setDefaultAircraft(NSString::stringWithUTF8String("HB-BEN").get());
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(1),
                                                          NSString::stringWithUTF8String("mapMode"));
    }
    ~Device()
    {
        Aircraft::setDefaultAircraft(nullptr);
        Aircraft::setAircraftListPath(nullptr);
    }
    TemporaryDevice device;
};

void LegTotals_Project(benchmark::State& state)
{
    Device device;
    Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
    plan->setObject(NSNumber::numberWithDouble(kWindSpeed), nsString(NavPlanRecord::kWindSpeedKey));
    plan->setObject(NSNumber::numberWithLongLong(kWindFrom), nsString(NavPlanRecord::kWindFromKey));
    plan->setObject(NSNumber::numberWithDouble(kSpeed), nsString(NavPlanRecord::kCruiseSpeedKey));
    NavPlanEditor editor;
    editor.setNavigationPlan(plan);
    for (const Point& p : route()) {
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
        record->setObject(NSNumber::numberWithDouble(p.latitude), nsString(NavPlanRecord::kLatitudeKey));
        record->setObject(NSNumber::numberWithDouble(p.longitude), nsString(NavPlanRecord::kLongitudeKey));
        editor.setWaypoint(record.get());
    }
    Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
    for (auto _ : state) {
        benchmark::DoNotOptimize(NavPlanEditor::legsValueForLegs(legs.get()));
        benchmark::DoNotOptimize(NavPlanEditor::distanceForLegs(legs.get()));
        benchmark::DoNotOptimize(NavPlanEditor::eteValueForLegs(legs.get(), plan.get()));
        benchmark::DoNotOptimize(NavPlanEditor::fuelFlowValueForLegs(legs.get(), plan.get()));
        benchmark::DoNotOptimize(editor.accumulatedTimeForLegAtIndex(kLegs));
        benchmark::DoNotOptimize(editor.accumulatedDistanceForLegAtIndex(kLegs));
    }
    state.SetItemsProcessed(state.iterations() * kLegs);
}

// One leg's time with the wind triangle, as plainly as it can be written.
int legTime(const Point& from, const Point& to)
{
    const double distance = GeoUtilities::distanceBetween(from.latitude, from.longitude, to.latitude, to.longitude);
    const double course = GeoUtilities::bearingBetween(from.latitude, from.longitude, to.latitude, to.longitude);
    const double theta = (kWindFrom - course) * M_PI / 180;
    const double x = kWindSpeed / kSpeed * std::sin(theta);
    long divisor = static_cast<long>(kSpeed);
    if (std::fabs(x) <= 1) {
        const double ground = std::sqrt(1 - x * x) * kSpeed - kWindSpeed * std::cos(theta);
        if (ground >= 0)
            divisor = std::lround(ground);
    }
    return divisor > 0 ? static_cast<int>(distance / divisor) : -1;
}

void LegTotals_Reference(benchmark::State& state)
{
    const std::vector<Point> points = route();
    for (auto _ : state) {
        // The same figures the project computes: the route time twice (time
        // and fuel), the distance twice (route and running), the running time.
        double distance = 0, running = 0;
        int time = 0, fuelTime = 0, runningTime = 0;
        for (std::size_t k = 1; k < points.size(); ++k) {
            const Point &a = points[k - 1], &b = points[k];
            const double d = GeoUtilities::distanceBetween(a.latitude, a.longitude, b.latitude, b.longitude);
            distance += d;
            running += static_cast<int>(
                GeoUtilities::distanceBetween(a.latitude, a.longitude, b.latitude, b.longitude));
            time += legTime(a, b);
            fuelTime += legTime(a, b);
            runningTime += legTime(a, b);
        }
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(running);
        benchmark::DoNotOptimize(time + fuelTime + runningTime);
    }
    state.SetItemsProcessed(state.iterations() * kLegs);
}

}  // namespace

BENCHMARK(LegTotals_Project);
BENCHMARK(LegTotals_Reference);
BENCHMARK_MAIN();
