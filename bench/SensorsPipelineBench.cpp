// The sensors pipeline's CPU time per second of flight, and NMEA sentences
// parsed per second.
//
// SensorsPipeline: the whole pipeline runs in real time, as on the device,
// for one second per iteration: the device GPS fed a 1 Hz track of a
// coordinated turn and gliding between its fixes (1/15 s), the internal IMU
// on its own thread (0.01 s, the attitude filter at 50 Hz) fed the matching
// motion, the sensors thread walking location, attitude and pressure (0.5 s,
// 0.04 s, 0.1 s) with the fusion and the alternate course filter, publication
// (1.25 s, with the flight recorder attached and recording) and display
// smoothing (0.04 s). The time of a row is the process's CPU time per
// simulated second: its "core_percent" is that time as a share of one core
// (budget: 1 %). The reference has the same shape, the bare cost of the same
// run-loop timers on the same three threads doing nothing.
//
// NMEAParse: GGA and RMC sentences (GP and GN talkers, checksummed) read by
// the location stand-in's NMEA reader into fixes, against a plain parser of
// the same sentences with sscanf (checksum checked, fields read, no fix made).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/sensors/FlightRecorder.h"
#include "app/sensors/SensorsManager.h"
#include "app/common/SettingKeys.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationSource.h"
#include "platform/location/NMEASentenceReader.h"
#include "platform/motion/MotionSource.h"
#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double g = 9.81;
constexpr double kSpeed = 50;                     // m/s
constexpr double kTurnRate = 3 * M_PI / 180;      // rad/s
constexpr double kEarthRadius = 6372797.560856;  // m
constexpr int kSeconds = 5;                      // simulated seconds measured per row

double processSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs the main run loop for one real second per iteration; the row's time is
// the CPU time the whole process spent meanwhile, and "core_percent" that time
// per second as a share of one core.
void runSeconds(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1.0).get());
        const double spent = processSeconds() - start;
        state.SetIterationTime(spent);
        total += spent;
    }
    state.counters["core_percent"] = total / double(state.iterations()) * 100;
}

// The circle flown: position t seconds into the turn.
CLLocationCoordinate2D turnPosition(double t)
{
    const double radius = kSpeed / kTurnRate;
    const double angle = kTurnRate * t;
    const double north = radius * std::sin(angle), east = radius * (1 - std::cos(angle));
    return {46.5 + north / kEarthRadius * 180 / M_PI,
            7.0 + east / (kEarthRadius * std::cos(46.5 * M_PI / 180)) * 180 / M_PI};
}

Ref<NSDictionary> sourceEntry(const char* className, bool standard)
{
    Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(3);
    entry->setObject(NSString::stringWithUTF8String(className), NSString::stringWithUTF8String("class"));
    entry->setObject(NSNumber::numberWithBool(true), NSString::stringWithUTF8String("on"));
    entry->setObject(NSNumber::numberWithBool(standard), NSString::stringWithUTF8String("standard"));
    return entry;
}

Ref<NSArray> listOf(Ref<NSDictionary> entry)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(1);
    if (entry)
        list->addObject(entry);
    return list;
}

// The device, its settings and its sensors, made once for the process; the
// pipeline then runs until the process ends (the manager is never destroyed).
class Pipeline {
public:
    static void startOnce()
    {
        static Pipeline pipeline;
    }

private:
    Pipeline()
    {
        char folder[] = "/tmp/sensors-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        home_ = folder;
        DeviceHome::setPath(home_);
        StoragePaths::setResourcesPath(BaseString::stringWithCString(BuildFolders::resources().c_str()));
        NSBundle::setResourcePath(BuildFolders::resources());

        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(listOf(sourceEntry("InputAdapterSystemGPS", true)),
                            NSString::stringWithUTF8String("locationSources"));
        defaults->setObject(listOf(sourceEntry("InputAdapterInternalIMU", false)),
                            NSString::stringWithUTF8String("attitudeSources"));
        defaults->setObject(listOf(nullptr), NSString::stringWithUTF8String("pressureSources"));
        defaults->setObject(NSNumber::numberWithBool(true),
                            NSString::stringWithUTF8String(SettingKeys::kEnableFlightRecorderKey));

        // An hour of the turn at 1 Hz, from now.
        LocationTrack track;
        const double now = NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970();
        for (int t = 0; t < 3600; ++t) {
            const double course = std::fmod(kTurnRate * t * 180 / M_PI, 360);
            track.add(CLLocation::locationWithCoordinate(turnPosition(t), 900, 5, 8, course, kSpeed, now + t), t + 1);
        }
        LocationSource::setCurrent(LocationSource::track(std::move(track)));

        // The IMU upright in portrait, in the same turn.
        const double bank = std::atan(kSpeed * kTurnRate / g);
        std::ostringstream motion;
        motion << "0,0," << -1 / std::cos(bank) << ",0," << kTurnRate * std::sin(bank) << ","
               << -kTurnRate * std::cos(bank) << ",0\n";
        MotionSource::setScript(std::make_shared<const MotionScript>(MotionScript::read(motion.str())));

        // The shared recorder is the process's flight recording.
        FlightRecorder::sharedRecorder()->manualStart();
        // Starts itself a second later; run past its start and the filter's reset.
        SensorsManager::sharedManager();
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(3.0).get());
    }
    ~Pipeline() { std::filesystem::remove_all(home_); }

    std::string home_;
};

// The same timers on the same threads, doing nothing.
class IdleTimers {
public:
    IdleTimers()
    {
        for (double interval : {1.25, 0.04, 1.0 / 15, 1.0, 1.0})
            main_.push_back(NSTimer::scheduledTimerWithTimeInterval(interval, true, [](NSTimer*) {}));
        threads_.emplace_back([this] { runThread({0.5, 0.04, 0.1}, 0); });
        threads_.emplace_back([this] { runThread({0.01}, 1); });
    }
    ~IdleTimers()
    {
        for (const Ref<NSTimer>& timer : main_)
            timer->invalidate();
        for (int i = 0; i < 2; ++i) {
            NSRunLoop* loop;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return loops_[i] != nullptr; });
                loop = loops_[i];
            }
            loop->performBlock([loop] { loop->stop(); });
        }
        for (std::thread& thread : threads_)
            thread.join();
    }

private:
    void runThread(std::initializer_list<double> intervals, int index)
    {
        BaseAutoreleasePool pool;
        std::vector<Ref<NSTimer>> timers;
        for (double interval : intervals)
            timers.push_back(NSTimer::scheduledTimerWithTimeInterval(interval, true, [](NSTimer*) {}));
        {
            std::lock_guard lock(mutex_);
            loops_[index] = NSRunLoop::currentRunLoop();
        }
        ready_.notify_all();
        NSRunLoop::currentRunLoop()->run();
        for (const Ref<NSTimer>& timer : timers)
            timer->invalidate();
    }

    std::vector<Ref<NSTimer>> main_;
    std::mutex mutex_;
    std::condition_variable ready_;
    NSRunLoop* loops_[2] = {nullptr, nullptr};
    std::vector<std::thread> threads_;
};

void SensorsPipeline_Reference(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    IdleTimers timers;
    runSeconds(state);
}

void SensorsPipeline_Project(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    Pipeline::startOnce();
    runSeconds(state);
    state.counters["roll"] = SensorsManager::sharedManager()->state().roll;
    state.counters["speed"] = SensorsManager::sharedManager()->state().speed;
}

// The reference runs first: the pipeline, once started, runs to the end of the process.
BENCHMARK(SensorsPipeline_Reference)->UseManualTime()->Iterations(kSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(SensorsPipeline_Project)->UseManualTime()->Iterations(kSeconds)->Unit(benchmark::kMillisecond);

// NMEA sentences of ten minutes of the turn: GGA and RMC each second.
std::string withChecksum(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

std::string degreesMinutes(double value, int degreeDigits)
{
    const double magnitude = std::fabs(value);
    const int degrees = int(magnitude);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, degrees, (magnitude - degrees) * 60);
    return text;
}

const std::vector<std::string>& sentences()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> result;
        for (int t = 0; t < 600; ++t) {
            const CLLocationCoordinate2D p = turnPosition(t);
            char time[16];
            std::snprintf(time, sizeof time, "%02d%02d%02d.00", 10 + t / 3600, t / 60 % 60, t % 60);
            const std::string lat = degreesMinutes(p.latitude, 2), lon = degreesMinutes(p.longitude, 3);
            const char* talker = t % 2 ? "GN" : "GP";
            char body[160];
            std::snprintf(body, sizeof body, "%sGGA,%s,%s,N,%s,E,1,09,0.9,%.1f,M,48.0,M,,", talker, time, lat.c_str(),
                          lon.c_str(), 900.0 + t % 7);
            result.push_back(withChecksum(body));
            std::snprintf(body, sizeof body, "%sRMC,%s,A,%s,N,%s,E,%.1f,%.1f,150626,,,A", talker, time, lat.c_str(),
                          lon.c_str(), kSpeed / 0.514444, std::fmod(kTurnRate * t * 180 / M_PI, 360));
            result.push_back(withChecksum(body));
        }
        return result;
    }();
    return lines;
}

void NMEAParse_Project(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    const std::vector<std::string>& lines = sentences();
    std::size_t fixes = 0;
    for (auto _ : state) {
        NMEASentenceReader reader;
        for (const std::string& line : lines)
            if (std::optional<Ref<CLLocation>> fix = reader.readLine(line))
                fixes += 1;
        if (reader.finish())
            fixes += 1;
        benchmark::DoNotOptimize(fixes);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * lines.size()));
    state.counters["fixes"] = double(fixes) / double(state.iterations());
}

// A plain GGA/RMC parser: the checksum, then the fields by sscanf.
struct PlainFix {
    double time = 0, latitude = 0, longitude = 0, altitude = 0, dilution = 0, knots = 0, course = 0;
    int quality = 0, satellites = 0, date = 0;
};

bool plainParse(const std::string& line, PlainFix& fix)
{
    const std::size_t star = line.rfind('*');
    if (line.size() < 7 || line[0] != '$' || star == std::string::npos)
        return false;
    unsigned char sum = 0;
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    if (std::strtoul(line.c_str() + star + 1, nullptr, 16) != sum)
        return false;
    char ns, ew, status;
    double lat, lon;
    if (line.compare(3, 3, "GGA") == 0) {
        if (std::sscanf(line.c_str() + 7, "%lf,%lf,%c,%lf,%c,%d,%d,%lf,%lf", &fix.time, &lat, &ns, &lon, &ew,
                        &fix.quality, &fix.satellites, &fix.dilution, &fix.altitude) != 9)
            return false;
    } else if (line.compare(3, 3, "RMC") == 0) {
        if (std::sscanf(line.c_str() + 7, "%lf,%c,%lf,%c,%lf,%c,%lf,%lf,%d", &fix.time, &status, &lat, &ns, &lon,
                        &ew, &fix.knots, &fix.course, &fix.date) != 9)
            return false;
    } else {
        return false;
    }
    auto degrees = [](double value) { return std::floor(value / 100) + std::fmod(value, 100) / 60; };
    fix.latitude = (ns == 'S' ? -1 : 1) * degrees(lat);
    fix.longitude = (ew == 'W' ? -1 : 1) * degrees(lon);
    return true;
}

void NMEAParse_Reference(benchmark::State& state)
{
    const std::vector<std::string>& lines = sentences();
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            PlainFix fix;
            parsed += plainParse(line, fix);
            benchmark::DoNotOptimize(fix);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * lines.size()));
    state.counters["parsed"] = double(parsed) / double(state.iterations());
}

BENCHMARK(NMEAParse_Project);
BENCHMARK(NMEAParse_Reference);

}  // namespace

BENCHMARK_MAIN();
