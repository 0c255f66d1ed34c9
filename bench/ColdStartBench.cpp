// The application's cold start on the demo data: from starting the `pelindor`
// program as a tablet to the first frame of its main screen drawn (the
// program's "pelindor: running" line), on one core. Each run starts a new
// process over a copy of the demo's device home (`scripts/demo --home-only`
// writes it; scripts/bench does so first); its "budget_s" of 1 prints the
// start against one second. "resident_MB" is the program's resident memory
// once started.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/startup/PelindorProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The resident set of a process in megabytes, 0 when it cannot be read.
double residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Starts the program on one core over `home` and waits for its running line;
// then ends it through its normal termination. False when it did not start.
bool startOnce(const std::string& home, double& seconds, double& megabytes)
{
    // The child inherits the one core, its threads too.
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    const int status = runPelindor(
        {PELINDOR_PROGRAM, "--home", home, "--device", "tablet", "--online", "off", "--network", "none"}, &output,
        [&](pid_t child) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            megabytes = residentMegabytes(child);
            ::kill(child, SIGTERM);
        },
        PelindorErrors::discarded);
    sched_setaffinity(0, sizeof all, &all);
    return status == 0;
}

void ColdStart_Project(benchmark::State& state)
{
    const fs::path demoHome = PELINDOR_DEMO_HOME;
    if (!fs::exists(demoHome)) {
        state.SkipWithError("no demo home: run scripts/demo --home-only first");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("pelindor-cold-start-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::copy(demoHome, home, fs::copy_options::recursive);
    // The first start installs the shared packages; the runs measure the starts after it.
    double seconds = 0, megabytes = 0;
    if (!startOnce(home.string(), seconds, megabytes)) {
        state.SkipWithError("pelindor did not start");
        fs::remove_all(home);
        return;
    }
    for (auto _ : state) {
        if (!startOnce(home.string(), seconds, megabytes)) {
            state.SkipWithError("pelindor did not start");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["budget_s"] = 1;
    state.counters["resident_MB"] = megabytes;
    fs::remove_all(home);
}
BENCHMARK(ColdStart_Project)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
