// The memory a released document leaves behind: a list of 10,000 waypoints
// (objects of strings, numbers, a boolean and nested arrays) parsed from
// JSON text through the project's parser, then released.
//
// Reports the process's resident memory (now, not its peak, from
// /proc/self/statm) before the tree is built, with the tree, and after its
// release once the object allocator has given back what it will: its thread
// sweeps every second, so the run waits until the allocator's chunks have
// stayed the same for three seconds. The after/before ratio is printed
// against its target (scripts/bench_ratios.py); nothing is asserted, and the
// time of the one iteration means nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"

namespace {

constexpr double kTargetRatio = 1.2;

double residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::string waypointText(int count)
{
    std::string text = "[";
    char item[512];
    for (int i = 0; i < count; ++i) {
        double latitude = 45.8 + (i % 997) * 0.003217;
        double longitude = 5.9 + (i % 991) * 0.004831;
        std::snprintf(item, sizeof item,
                      "%s{\"ident\":\"WP%05d\",\"name\":\"Waypoint \\\"%d\\\" near the lake\",\"latitude\":%.6f,"
                      "\"longitude\":%.6f,\"elevation\":%d,\"frequency\":%.3f,\"visible\":%s,"
                      "\"tags\":[\"vfr\",\"%s\"],\"track\":[[%.6f,%.6f],[%.6f,%.6f],[%.6f,%.6f]]}",
                      i ? "," : "", i, i, latitude, longitude, 300 + (i * 37) % 3000, 118.0 + (i % 40) * 0.025,
                      i % 3 ? "true" : "false", i % 2 ? "airfield" : "reporting point", latitude, longitude,
                      latitude + 0.01, longitude - 0.01, latitude + 0.02, longitude - 0.02);
        text += item;
    }
    return text + "]";
}

BaseRef<BaseObject> parse(const BaseString& text)
{
    BaseAutoreleasePool pool;
    return retainRef(parseJson(&text));
}

// Until the allocator's chunks have not changed for three sweeps.
void waitForTheAllocator()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kSteady = std::chrono::seconds(3);
    constexpr auto kLongest = std::chrono::seconds(30);
    const auto start = Clock::now();
    auto since = start;
    uint64_t held = BaseObjectAllocator::chunkBytes();
    while (Clock::now() - since < kSteady && Clock::now() - start < kLongest) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uint64_t now = BaseObjectAllocator::chunkBytes();
        if (now != held) {
            held = now;
            since = Clock::now();
        }
    }
}

void ObjectMemoryAfterRelease(benchmark::State& state)
{
    const std::string text = waypointText(static_cast<int>(state.range(0)));
    const BaseString string(text.data(), static_cast<int>(text.size()));
    // The parser's first use made, as in a running application.
    const std::string small = waypointText(10);
    parse(BaseString(small.data(), static_cast<int>(small.size())));
    double before = 0;
    double peak = 0;
    double after = 0;
    double chunksPeak = 0;
    for (auto _ : state) {
        before = residentBytes();
        {
            BaseRef<BaseObject> tree = parse(string);
            benchmark::DoNotOptimize(tree.get());
            peak = residentBytes();
            chunksPeak = static_cast<double>(BaseObjectAllocator::chunkBytes());
        }
        waitForTheAllocator();
        after = residentBytes();
    }
    state.counters["rss_before_bytes"] = before;
    state.counters["rss_peak_bytes"] = peak;
    state.counters["rss_after_bytes"] = after;
    state.counters["chunk_peak_bytes"] = chunksPeak;
    state.counters["chunk_after_bytes"] = static_cast<double>(BaseObjectAllocator::chunkBytes());
    state.counters["rss_target_ratio"] = kTargetRatio;
}

}  // namespace

BENCHMARK(ObjectMemoryAfterRelease)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
