// The round instruments' cost on screen.
//
// InstrumentsAt25Hz: every instrument of the default set (HSI, VOR, ADF,
// speed, variometer, altimeter, compass) shown with its layers, fed a
// climbing turn 25 times a second (course steps, display refreshes every
// 1.25 s) and composited through the layer compositor into a picture of its
// own at each step. The row's time is the CPU time per simulated second;
// "core_percent" is that time as a share of one core (budget: 25 %).
//
// InstrumentFrame: one frame of the VOR, its layer tree composited by the
// layer compositor (Project), against Cairo drawing the same pictures with the
// same transforms directly (Reference).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <time.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/instruments/ADFView.h"
#include "app/instruments/AltimeterView.h"
#include "app/instruments/CompassView.h"
#include "app/instruments/HSIView.h"
#include "app/instruments/SpeedMeterView.h"
#include "app/instruments/VORView.h"
#include "app/instruments/VariometerView.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIGraphics.h"

namespace {

double processSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A device home of its own for the run, and one sensors manager never started.
struct Environment {
    Environment()
    {
        std::filesystem::create_directories(home);
        DeviceHome::setPath(home);
    }
    ~Environment()
    {
        DeviceHome::setPath("");
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }
    std::string home = (std::filesystem::temp_directory_path() / "pelindor-instruments-bench").string();
};

void fly(SensorsManager* manager, double t)
{
    manager->updateState([t](SensorsState& s) {
        s.latitude = 46.5 + t * 1e-4;
        s.longitude = 6.6;
        s.horizontalAccuracy = s.verticalAccuracy = 8;
        s.isLocationValid = true;
        s.course = s.lastCourse = std::fmod(90 + 3 * t, 360);
        s.speed = s.lastSpeed = 55;
        s.altitude = s.lastAltitude = 1500 + 2.5 * t;
        s.verticalSpeedMPS = s.lastVertSpeed = 2.5;
        s.isRateOfClimbValid = true;
    });
}

template <class View>
Ref<CircularInstrumentView> shown(SensorsManager* manager)
{
    Ref<View> view = makeRef<View>(CGRectMake(0, 0, 320, 320), manager);
    view->updateUnits();
    view->setupLayers();
    return view;
}

CGContextRef frameContext() { return UIGraphicsCreateTopDownContext({320, 320}, 1); }

void InstrumentsAt25Hz(benchmark::State& state)
{
    Environment environment;
    Ref<SensorsManager> manager = makeRef<SensorsManager>();
    std::vector<Ref<CircularInstrumentView>> views = {
        shown<HSIView>(manager.get()),      shown<VORView>(manager.get()),      shown<ADFView>(manager.get()),
        shown<SpeedMeterView>(manager.get()), shown<VariometerView>(manager.get()), shown<AltimeterView>(manager.get()),
        shown<CompassView>(manager.get())};
    CGContextRef context = frameContext();
    double t = 0, total = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        for (int step = 0; step < 25; ++step, t += 0.04) {
            fly(manager.get(), t);
            const bool display = std::fmod(t, 1.25) < 0.04;
            for (const auto& view : views) {
                if (display)
                    view->updateDisplay(nullptr);
                view->updateCourse(nullptr);
                LayerCompositor::renderContents(view->layer(), context);
            }
        }
        const double spent = processSeconds() - start;
        state.SetIterationTime(spent);
        total += spent;
    }
    CGContextRelease(context);
    state.counters["core_percent"] = total / double(state.iterations()) * 100;
}

void InstrumentFrame_Project(benchmark::State& state)
{
    Environment environment;
    Ref<SensorsManager> manager = makeRef<SensorsManager>();
    fly(manager.get(), 10);
    Ref<CircularInstrumentView> vor = shown<VORView>(manager.get());
    vor->setRingAngle(120);
    vor->updateDisplay(nullptr);
    CGContextRef context = frameContext();
    for (auto _ : state)
        LayerCompositor::renderContents(vor->layer(), context);
    CGContextRelease(context);
}

// The VOR's pictures, back to front, with the transforms its layers hold.
struct Sprite {
    cairo_surface_t* surface;
    double x, y, angle;  // centre and rotation
};

void InstrumentFrame_Reference(benchmark::State& state)
{
    auto load = [](const char* name) {
        return cairo_image_surface_create_from_png(NSBundle::mainBundle()->pathForResource(name).c_str());
    };
    // The same tree as the VOR with ring 120 and the bar 85 points right.
    std::vector<Sprite> sprites = {
        {load("vorBackground.png"), 160, 160, 0},
        {load("vorNeedle.png"), 160 + 85, 160, 0},
        {load("invalidNav.png"), 160, 160, 0},
        {load("ring.png"), 160, 160, (360 - 120) * M_PI / 180},
        {load("vorOverlay.png"), 160, 160, 0},
        {load("WhiteBorder.png"), 160, 160, 0},
    };
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 320);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        for (const Sprite& s : sprites) {
            cairo_save(cr);
            cairo_translate(cr, s.x, s.y);
            cairo_rotate(cr, s.angle);
            const double w = cairo_image_surface_get_width(s.surface), h = cairo_image_surface_get_height(s.surface);
            cairo_set_source_surface(cr, s.surface, -w / 2, -h / 2);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_surface_flush(target);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    for (const Sprite& s : sprites)
        cairo_surface_destroy(s.surface);
}

}  // namespace

BENCHMARK(InstrumentsAt25Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(InstrumentFrame_Project)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstrumentFrame_Reference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
