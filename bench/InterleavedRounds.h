// Interleaved rounds of a project side and its reference. Each round times
// both sides, one after the other, the side that goes first alternating, so
// that a change in the machine's load falls on both alike; the row reports
// each side's median and the median of the rounds' ratios as the counters
// "project_ms", "reference_ms", "median_ratio" and "rounds", with the ratio
// the row must keep ("target_ratio", "target_strict"), which scripts/bench
// prints.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rounds {

constexpr int kRounds = 9;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median time of `passes` passes in nanoseconds, after one pass
// unmeasured; negative when a pass fails (returns false).
template <class Pass>
double timePasses(Pass pass, int passes)
{
    if (!pass())
        return -1;
    std::vector<double> times;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!pass())
            return -1;
        times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    return median(times);
}

// What this program prints when started again with `argument` as its only
// argument; nothing when it could not run or did not exit with 0. A side
// timed in a process of its own inherits nothing of the other side's (its
// heap above all: the C library's bins and limits follow what came before).
inline std::optional<std::string> outputOfOwnProcess(std::string argument)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        char* arguments[] = {const_cast<char*>("bench"), argument.data(), nullptr};
        execv("/proc/self/exe", arguments);
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string answer;
    char block[256];
    for (ssize_t n; (n = read(pipeEnds[0], block, sizeof block)) > 0;)
        answer.append(block, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

// The main of a program whose sides run in processes of their own: started
// again as outputOfOwnProcess does, with `roundArgument` followed by a
// request, it runs that side (`runRound`, whose result is the exit status)
// instead of the benchmarks.
inline int mainWithRounds(int argc, char** argv, const std::string& roundArgument, int (*runRound)(const char*))
{
    if (argc == 2 && std::string(argv[1]).starts_with(roundArgument))
        return runRound(argv[1] + roundArgument.size());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Times one side of a round: nanoseconds, negative when it failed.
using Side = std::function<double()>;

// The median ratio a row must keep: at most `ratio`, or below it when
// strict; a ratio of 0 sets none.
struct Target {
    double ratio = 0;
    bool strict = false;
};

// Runs the rounds once per iteration of the state (register the row with
// Iterations(1)); a failed side skips the row with `failure`.
inline void run(benchmark::State& state, const Side& project, const Side& reference, const char* failure,
                Target target = {}, int count = kRounds)
{
    std::vector<double> mine, theirs, ratios;
    for (auto _ : state) {
        for (int round = 0; round < count; ++round) {
            const bool projectFirst = round % 2 == 0;
            const double first = projectFirst ? project() : reference();
            const double second = projectFirst ? reference() : project();
            const double projectTime = projectFirst ? first : second;
            const double referenceTime = projectFirst ? second : first;
            if (projectTime <= 0 || referenceTime <= 0) {
                state.SkipWithError(failure);
                return;
            }
            mine.push_back(projectTime);
            theirs.push_back(referenceTime);
            ratios.push_back(projectTime / referenceTime);
        }
    }
    state.counters["project_ms"] = median(mine) / 1e6;
    state.counters["reference_ms"] = median(theirs) / 1e6;
    state.counters["median_ratio"] = median(ratios);
    state.counters["rounds"] = static_cast<double>(ratios.size());
    if (target.ratio > 0) {
        state.counters["target_ratio"] = target.ratio;
        state.counters["target_strict"] = target.strict ? 1 : 0;
    }
}

}  // namespace rounds
