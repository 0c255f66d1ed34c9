// Importing an OpenAir file of 5,000 invented zones (tools/airspaces) into a
// new airspace database: the grammar, the outlines, their boxes and the
// writing of every zone in one transaction. The reference is the npm OpenAIR
// parser (scripts/bench installs it) reading the same file under node, its
// parse and GeoJSON timed inside node so that node's start-up is left out.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/OpenAirParser.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"
#include "tools/airspaces/SyntheticAirspaces.h"

namespace {

namespace fs = std::filesystem;

constexpr int kZones = 5000;

// The file, written once.
class ZonesFile {
public:
    ZonesFile()
    {
        std::string pattern = (fs::temp_directory_path() / "pelindor-airspacebench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
        std::ofstream(path()) << SyntheticAirspaces::make(kZones).openAir;
    }
    ~ZonesFile() { fs::remove_all(folder_); }

    std::string path() const { return (folder_ / "airspaces.txt").string(); }
    std::string database() const { return (folder_ / "airspaces.db").string(); }

private:
    fs::path folder_;
};

ZonesFile& zonesFile()
{
    static ZonesFile file;
    return file;
}

// The mean of a few imports, each into a new database: the reference's one
// run pairs with one measured iteration.
void AirspaceImport_Project(benchmark::State& state)
{
    constexpr int kImports = 5;
    const ZonesFile& file = zonesFile();
    for (auto _ : state) {
        std::chrono::steady_clock::duration total {};
        for (int import = 0; import < kImports; ++import) {
            BaseAutoreleasePool pool;
            ::unlink(file.database().c_str());
            BaseRef<SQLWrapper> database = adoptRef(new SQLWrapper(
                BaseString::stringWithCString(file.database().c_str()), 0x6 | SQLWrapper::kOpenAtConstruction,
                AirspaceDatabaseSchema::airspaceDatabaseScript()));
            const auto start = std::chrono::steady_clock::now();
            OpenAirParser parser;
            if (!parser.parseFile(file.path(), database.get(), "bench")) {
                state.SkipWithError(("the import failed: " + parser.failureReason()).c_str());
                return;
            }
            total += std::chrono::steady_clock::now() - start;
        }
        state.SetIterationTime(std::chrono::duration<double>(total).count() / kImports);
    }
    state.SetItemsProcessed(state.iterations() * kZones);
}

void AirspaceImport_Reference(benchmark::State& state)
{
    const std::string packageDir = PELINDOR_OPENAIR_PARSER_DIR;
    if (std::system("command -v node >/dev/null 2>&1") != 0
        || !fs::exists(packageDir + "/node_modules/@openaip/openair-parser/package.json")) {
        state.SkipWithError("node or @openaip/openair-parser is missing (scripts/setup installs nodejs, scripts/bench the "
                            "parser): reference skipped");
        return;
    }
    const std::string command = "node " PELINDOR_BENCH_DIR "/openair_reference.mjs '" + packageDir + "' '"
        + zonesFile().path() + "'";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 128> line {};
        const bool read = pipe && std::fgets(line.data(), int(line.size()), pipe);
        const int status = pipe ? ::pclose(pipe) : -1;
        long long nanoseconds = 0, zones = 0;
        if (!read || status != 0 || std::sscanf(line.data(), "%lld %lld", &nanoseconds, &zones) != 2 || zones != kZones) {
            state.SkipWithError("the reference parser did not read the file");
            return;
        }
        state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
    }
    state.SetItemsProcessed(state.iterations() * kZones);
}

// The reference takes minutes for this file: one run each.
BENCHMARK(AirspaceImport_Project)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(AirspaceImport_Reference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
