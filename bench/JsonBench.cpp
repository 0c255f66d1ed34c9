// JSON writing (compact and the multi-line layout) and reading, against
// RapidJSON (the "_Reference" rows) and nlohmann::json (the "_Nlohmann"
// rows, for comparison by eye) on the same generated documents: a list of
// waypoints, each an object of strings, integers, doubles, a boolean, a
// nested array of strings and an array of coordinate pairs; and the compact
// writing of a large ticketing catalogue (CatalogueDocument.h), many small
// objects and long arrays, from trees built once outside the timed runs,
// against RapidJSON in interleaved rounds.
//
// The parse rows report the memory of the tree they build as the counter
// "tree_bytes", asked once per row before the timed runs:
//   - RapidJSON and nlohmann::json: the growth of the C library's allocated
//     bytes (small and mapped blocks, malloc's own overhead included) while
//     the tree is built;
//   - the project: the same growth of the C library's bytes (the object
//     allocator maps its chunks itself, outside them), plus the growth of
//     the bytes that allocator handed out and did not get back (each block
//     at its size class's size), so that a block is counted when the tree
//     uses it, whether its chunk is new or was already there.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"

#include "CatalogueDocument.h"
#include "InterleavedRounds.h"
#include "bench/WaypointDocument.h"

namespace {

const std::string& document(int count)
{
    static std::string cache[3];
    static int counts[3];
    int slot = count <= 100 ? 0 : count <= 1000 ? 1 : 2;
    if (counts[slot] != count) {
        cache[slot] = waypointDocument(count);
        counts[slot] = count;
    }
    return cache[slot];
}

// Asked once per row, before the timed runs: asking costs more than a small
// parse.
size_t allocatedBytes()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The project's tree bytes: see the header.
size_t projectBytes()
{
    return allocatedBytes() + static_cast<size_t>(BaseObjectAllocator::bytesInUse());
}

void setBytesProcessed(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---- project ---------------------------------------------------------------------

BaseRef<BaseObject> projectTree(const std::string& text)
{
    BaseAutoreleasePool pool;
    BaseString string(text.data(), static_cast<int>(text.size()));
    return retainRef(parseJson(&string));
}

void projectWrite(benchmark::State& state, uint32_t formatWord)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    BaseRef<BaseObject> tree = projectTree(text);
    size_t length = 0;
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        BaseString* written = tree->toString(formatWord);
        length = written->length();
        benchmark::DoNotOptimize(written->bytes());
    }
    state.counters["text_bytes"] = static_cast<double>(length);
    setBytesProcessed(state, length);
}

void JsonWriteCompact_Project(benchmark::State& state)
{
    projectWrite(state, BaseFormatJSON | BaseFormatCompact);
}

void JsonWritePretty_Project(benchmark::State& state)
{
    projectWrite(state, BaseFormatJSON);
}

void JsonParse_Project(benchmark::State& state)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    BaseString string(text.data(), static_cast<int>(text.size()));
    state.counters["tree_bytes"] = static_cast<double>([&] {
        BaseAutoreleasePool pool;
        size_t before = projectBytes();
        benchmark::DoNotOptimize(parseJson(&string));
        return projectBytes() - before;
    }());
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        benchmark::DoNotOptimize(parseJson(&string));
    }
    setBytesProcessed(state, text.size());
}

// ---- RapidJSON -------------------------------------------------------------------

template <class Writer>
void rapidWrite(benchmark::State& state)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    rapidjson::Document tree;
    tree.Parse(text.c_str());
    size_t length = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        tree.Accept(writer);
        length = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.counters["text_bytes"] = static_cast<double>(length);
    setBytesProcessed(state, length);
}

void JsonWriteCompact_Reference(benchmark::State& state)
{
    rapidWrite<rapidjson::Writer<rapidjson::StringBuffer>>(state);
}

// Two spaces a level, as the project's layout indents.
class TwoSpaceWriter : public rapidjson::PrettyWriter<rapidjson::StringBuffer> {
public:
    explicit TwoSpaceWriter(rapidjson::StringBuffer& buffer) : PrettyWriter(buffer) { SetIndent(' ', 2); }
};

void JsonWritePretty_Reference(benchmark::State& state)
{
    rapidWrite<TwoSpaceWriter>(state);
}

void JsonParse_Reference(benchmark::State& state)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    state.counters["tree_bytes"] = static_cast<double>([&] {
        size_t before = allocatedBytes();
        rapidjson::Document tree;
        tree.Parse(text.c_str());
        return allocatedBytes() - before;
    }());
    for (auto _ : state) {
        rapidjson::Document tree;
        tree.Parse(text.c_str());
        benchmark::DoNotOptimize(tree.IsArray());
    }
    setBytesProcessed(state, text.size());
}

// ---- nlohmann::json --------------------------------------------------------------

void nlohmannWrite(benchmark::State& state, int indent)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    nlohmann::json tree = nlohmann::json::parse(text);
    size_t length = 0;
    for (auto _ : state) {
        std::string written = tree.dump(indent);
        length = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["text_bytes"] = static_cast<double>(length);
    setBytesProcessed(state, length);
}

void JsonWriteCompact_Nlohmann(benchmark::State& state)
{
    nlohmannWrite(state, -1);
}

void JsonWritePretty_Nlohmann(benchmark::State& state)
{
    nlohmannWrite(state, 2);
}

void JsonParse_Nlohmann(benchmark::State& state)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    state.counters["tree_bytes"] = static_cast<double>([&] {
        size_t before = allocatedBytes();
        nlohmann::json tree = nlohmann::json::parse(text);
        return allocatedBytes() - before;
    }());
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree.is_array());
    }
    setBytesProcessed(state, text.size());
}

// ---- the catalogue, in interleaved rounds -------------------------------------------

constexpr int kCataloguePasses = 5;

// The compact writing of the catalogue's tree (integers as integers, like
// RapidJSON's) against RapidJSON's writer on the same document, in rounds:
// at most twice RapidJSON's time.
void JsonWriteCatalogue(benchmark::State& state)
{
    const nlohmann::json& document = catalogue::document(static_cast<int>(state.range(0)));
    BaseRef<BaseObject> tree = adoptRef(catalogue::newProjectTree(document));
    rapidjson::Document rapidTree;
    rapidTree.Parse(document.dump().c_str());
    size_t projectLength = 0, referenceLength = 0;
    const auto project = [&] {
        return rounds::timePasses(
            [&] {
                BaseAutoreleasePool pool;
                BaseString* written = tree->toString(BaseFormatJSON | BaseFormatCompact);
                benchmark::DoNotOptimize(written->bytes());
                projectLength = written->length();
                return projectLength > 0;
            },
            kCataloguePasses);
    };
    const auto reference = [&] {
        return rounds::timePasses(
            [&] {
                rapidjson::StringBuffer buffer;
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                rapidTree.Accept(writer);
                benchmark::DoNotOptimize(buffer.GetString());
                referenceLength = buffer.GetSize();
                return referenceLength > 0;
            },
            kCataloguePasses);
    };
    rounds::run(state, project, reference, "a side wrote nothing", {2.0});
    state.counters["project_bytes"] = static_cast<double>(projectLength);
    state.counters["reference_bytes"] = static_cast<double>(referenceLength);
}

}  // namespace

#define JSON_SIZES Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)
BENCHMARK(JsonWriteCompact_Project)->JSON_SIZES;
BENCHMARK(JsonWriteCompact_Reference)->JSON_SIZES;
BENCHMARK(JsonWriteCompact_Nlohmann)->JSON_SIZES;
BENCHMARK(JsonWritePretty_Project)->JSON_SIZES;
BENCHMARK(JsonWritePretty_Reference)->JSON_SIZES;
BENCHMARK(JsonWritePretty_Nlohmann)->JSON_SIZES;
BENCHMARK(JsonWriteCatalogue)->Arg(25)->Arg(250)->Arg(2500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonParse_Project)->JSON_SIZES;
BENCHMARK(JsonParse_Reference)->JSON_SIZES;
BENCHMARK(JsonParse_Nlohmann)->JSON_SIZES;

BENCHMARK_MAIN();
