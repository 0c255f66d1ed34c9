// The binary object format, written and read back in memory, against the JSON
// text of the same document: RapidJSON's write + parse (the reference of the
// field) and the base library's own JSON write + parse.
//
// Two documents: a waypoint list, an array of dictionaries holding texts,
// integers, doubles, a boolean and a short array of runway dictionaries (the
// argument is the number of waypoints); and a ticketing catalogue
// (CatalogueDocument.h), many small objects, long arrays of integers and
// many nulls (the argument is the number of performances).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

#include "CatalogueDocument.h"

namespace {

struct Runway {
    std::string designator;
    long long length;
    std::string surface;
};

struct Waypoint {
    std::string ident;
    std::string name;
    double latitude;
    double longitude;
    long long elevation;
    long long type;
    double frequency;
    bool active;
    std::string remarks;
    std::vector<Runway> runways;
};

// The same generated values feed every side of a comparison.
std::vector<Waypoint> makeWaypoints(int count)
{
    std::vector<Waypoint> waypoints;
    waypoints.reserve(count);
    for (int i = 0; i < count; ++i) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "WP%05d", i);
        Waypoint waypoint {ident,
                           "Waypoint number " + std::to_string(i) + " near the river bend",
                           45.0 + i * 0.000731,
                           5.5 - i * 0.000457,
                           100 + (i * 37) % 4000,
                           i % 7,
                           118.0 + (i % 400) * 0.025,
                           i % 3 != 0,
                           i % 5 == 0 ? "Circuit to the north, PPR" : "",
                           {}};
        for (int r = 0; r < 2; ++r)
            waypoint.runways.push_back({std::to_string(9 + r * 9) + "/" + std::to_string(27 - r * 9),
                                        600 + (i * 13 + r * 100) % 2400, r ? "grass" : "asphalt"});
        waypoints.push_back(std::move(waypoint));
    }
    return waypoints;
}

// ---- the base library's tree -------------------------------------------------------------------

void set(BaseDictionary* dictionary, const char* key, BaseObject* value)
{
    dictionary->setObjectForKey(value, new (0) BaseString(key));
}

BaseString* text(const std::string& value)
{
    return new (0) BaseString(value.data(), static_cast<int>(value.size()));
}

// A new array owned by the caller.
BaseArray* makeTree(const std::vector<Waypoint>& waypoints)
{
    BaseAutoreleasePool pool;
    auto* list = new BaseArray();
    for (const Waypoint& waypoint : waypoints) {
        auto* entry = new (0) BaseDictionary();
        set(entry, "ident", text(waypoint.ident));
        set(entry, "name", text(waypoint.name));
        set(entry, "lat", new (0) BaseNumber(waypoint.latitude));
        set(entry, "lon", new (0) BaseNumber(waypoint.longitude));
        set(entry, "elevation", new (0) BaseNumber(waypoint.elevation));
        set(entry, "type", new (0) BaseNumber(waypoint.type));
        set(entry, "frequency", new (0) BaseNumber(waypoint.frequency));
        set(entry, "active", new (0) BaseNumber(waypoint.active));
        set(entry, "remarks", text(waypoint.remarks));
        auto* runways = new (0) BaseArray();
        for (const Runway& runway : waypoint.runways) {
            auto* item = new (0) BaseDictionary();
            set(item, "designator", text(runway.designator));
            set(item, "length", new (0) BaseNumber(runway.length));
            set(item, "surface", text(runway.surface));
            runways->addObject(item);
        }
        set(entry, "runways", runways);
        list->addObject(entry);
    }
    return list;
}

// ---- RapidJSON's tree --------------------------------------------------------------------------

void makeDocument(const std::vector<Waypoint>& waypoints, rapidjson::Document& document)
{
    auto& allocator = document.GetAllocator();
    auto string = [&allocator](const std::string& value) {
        return rapidjson::Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator);
    };
    document.SetArray();
    for (const Waypoint& waypoint : waypoints) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("ident", string(waypoint.ident), allocator);
        entry.AddMember("name", string(waypoint.name), allocator);
        entry.AddMember("lat", waypoint.latitude, allocator);
        entry.AddMember("lon", waypoint.longitude, allocator);
        entry.AddMember("elevation", static_cast<int64_t>(waypoint.elevation), allocator);
        entry.AddMember("type", static_cast<int64_t>(waypoint.type), allocator);
        entry.AddMember("frequency", waypoint.frequency, allocator);
        entry.AddMember("active", waypoint.active, allocator);
        entry.AddMember("remarks", string(waypoint.remarks), allocator);
        rapidjson::Value runways(rapidjson::kArrayType);
        for (const Runway& runway : waypoint.runways) {
            rapidjson::Value item(rapidjson::kObjectType);
            item.AddMember("designator", string(runway.designator), allocator);
            item.AddMember("length", static_cast<int64_t>(runway.length), allocator);
            item.AddMember("surface", string(runway.surface), allocator);
            runways.PushBack(item, allocator);
        }
        entry.AddMember("runways", runways, allocator);
        document.PushBack(entry, allocator);
    }
}

// ---- the rows ----------------------------------------------------------------------------------

// One write of the tree in the format and one read back; fails the run when
// the read gives nothing.
void writeAndRead(benchmark::State& state, const BaseObject* tree, uint32_t formatWord)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        BaseBuffer* buffer = tree->serialize(formatWord);
        BaseObject* back = buffer ? BaseObject::objectWithBuffer(buffer, nullptr) : nullptr;
        if (!back) {
            state.SkipWithError("the document did not come back");
            break;
        }
        bytes = buffer->length();
        benchmark::DoNotOptimize(back);
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}

void writeAndRead(benchmark::State& state, uint32_t formatWord)
{
    BaseRef<BaseArray> tree = adoptRef(makeTree(makeWaypoints(static_cast<int>(state.range(0)))));
    writeAndRead(state, tree.get(), formatWord);
}

void writeAndReadCatalogue(benchmark::State& state, uint32_t formatWord)
{
    BaseRef<BaseObject> tree =
        adoptRef(catalogue::newProjectTree(catalogue::document(static_cast<int>(state.range(0)))));
    writeAndRead(state, tree.get(), formatWord);
}

void rapidJsonWriteAndParse(benchmark::State& state, const rapidjson::Document& document)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        document.Accept(writer);
        rapidjson::Document back;
        back.Parse(text.GetString(), text.GetSize());
        if (back.HasParseError() || back.IsNull()) {
            state.SkipWithError("the document did not come back");
            break;
        }
        bytes = static_cast<int64_t>(text.GetSize());
        benchmark::DoNotOptimize(back);
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}

void BinaryWriteRead_Project(benchmark::State& state)
{
    writeAndRead(state, BaseFormatBinary);
}

void BinaryWriteRead_Reference(benchmark::State& state)
{
    rapidjson::Document document;
    makeDocument(makeWaypoints(static_cast<int>(state.range(0))), document);
    rapidJsonWriteAndParse(state, document);
}

void BinaryVsOwnJson_Project(benchmark::State& state)
{
    writeAndRead(state, BaseFormatBinary);
}

void BinaryVsOwnJson_Reference(benchmark::State& state)
{
    writeAndRead(state, BaseFormatJSON);
}

void BinaryCatalogueVsOwnJson_Project(benchmark::State& state)
{
    writeAndReadCatalogue(state, BaseFormatBinary);
}

void BinaryCatalogueVsOwnJson_Reference(benchmark::State& state)
{
    writeAndReadCatalogue(state, BaseFormatJSON);
}

}  // namespace

BENCHMARK(BinaryWriteRead_Project)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BinaryWriteRead_Reference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BinaryVsOwnJson_Project)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BinaryVsOwnJson_Reference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BinaryCatalogueVsOwnJson_Project)->Arg(250)->Arg(2500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BinaryCatalogueVsOwnJson_Reference)->Arg(250)->Arg(2500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
