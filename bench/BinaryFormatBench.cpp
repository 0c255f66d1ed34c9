// The binary object format, written and read back in memory, against the JSON
// text of the same document: RapidJSON's write + parse (the reference of the
// field) and the base library's own JSON write + parse.
//
// RapidJSON's time swings several-fold with the state of the heap it starts
// from, so that comparison runs in rounds: each round starts this program
// again once for each side, in turn, and each run times a few passes over a
// tree of its own; the row reports the medians over the rounds and the
// median of the rounds' ratios. Against its own JSON the format runs in
// rounds too, within this process, over one tree.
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
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/io/BaseBuffer.h"

#include "CatalogueDocument.h"
#include "InterleavedRounds.h"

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

// A new array owned by the caller.
BaseArray* makeTree(const std::vector<Waypoint>& waypoints)
{
    BaseAutoreleasePool pool;
    auto* list = new BaseArray();
    for (const Waypoint& waypoint : waypoints) {
        auto* entry = new (0) BaseDictionary();
        set(entry, "ident", baseString(waypoint.ident));
        set(entry, "name", baseString(waypoint.name));
        set(entry, "lat", new (0) BaseNumber(waypoint.latitude));
        set(entry, "lon", new (0) BaseNumber(waypoint.longitude));
        set(entry, "elevation", new (0) BaseNumber(waypoint.elevation));
        set(entry, "type", new (0) BaseNumber(waypoint.type));
        set(entry, "frequency", new (0) BaseNumber(waypoint.frequency));
        set(entry, "active", new (0) BaseNumber(waypoint.active));
        set(entry, "remarks", baseString(waypoint.remarks));
        auto* runways = new (0) BaseArray();
        for (const Runway& runway : waypoint.runways) {
            auto* item = new (0) BaseDictionary();
            set(item, "designator", baseString(runway.designator));
            set(item, "length", new (0) BaseNumber(runway.length));
            set(item, "surface", baseString(runway.surface));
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

// One write of the tree in the format and one read back; false when the
// read gave nothing.
bool writeAndRead(const BaseObject* tree, uint32_t formatWord)
{
    BaseAutoreleasePool pool;
    BaseBuffer* buffer = tree->serialize(formatWord);
    BaseObject* back = buffer ? BaseObject::objectWithBuffer(buffer, nullptr) : nullptr;
    benchmark::DoNotOptimize(back);
    return back != nullptr;
}

constexpr int kPassesPerRound = 5;

// The binary format against the project's own JSON on the same tree, in
// rounds; the documents' sizes as counters.
void againstOwnJson(benchmark::State& state, const BaseObject* tree)
{
    const auto side = [tree](uint32_t formatWord) {
        return [tree, formatWord] {
            return rounds::timePasses([tree, formatWord] { return writeAndRead(tree, formatWord); }, kPassesPerRound);
        };
    };
    // The binary format must stay the faster of the two.
    rounds::run(state, side(BaseFormatBinary), side(BaseFormatJSON), "the document did not come back", {1.0, true});
    BaseAutoreleasePool pool;
    for (auto [formatWord, counter] :
         {std::pair(BaseFormatBinary, "binary_bytes"), std::pair(BaseFormatJSON, "json_bytes")})
        if (BaseBuffer* buffer = tree->serialize(formatWord))
            state.counters[counter] = static_cast<double>(buffer->length());
}

// ---- rounds in processes of their own ----------------------------------------------------------

// The argument that makes this program time one side of a round.
constexpr char kRoundArgument[] = "--binary-round=";

double timeProject(int count)
{
    BaseRef<BaseArray> tree = adoptRef(makeTree(makeWaypoints(count)));
    return rounds::timePasses([&tree] { return writeAndRead(tree.get(), BaseFormatBinary); }, kPassesPerRound);
}

double timeReference(int count)
{
    rapidjson::Document document;
    makeDocument(makeWaypoints(count), document);
    return rounds::timePasses([&document] {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        document.Accept(writer);
        rapidjson::Document back;
        back.Parse(text.GetString(), text.GetSize());
        benchmark::DoNotOptimize(back);
        return !back.HasParseError() && back.IsArray();
    }, kPassesPerRound);
}

// This program started again with "<side>,<count>" (side p or r): the
// median pass time, or a negative one when the run failed.
double timeInProcessOfItsOwn(char side, int count)
{
    const std::optional<std::string> answer =
        rounds::outputOfOwnProcess(kRoundArgument + std::string(1, side) + "," + std::to_string(count));
    return answer ? std::strtod(answer->c_str(), nullptr) : -1;
}

// The side of a round asked for on the command line; the exit status.
int runRound(const char* request)
{
    char side = request[0];
    const char* count = std::strchr(request, ',');
    if ((side != 'p' && side != 'r') || !count)
        return 2;
    int n = std::atoi(count + 1);
    double nanoseconds = side == 'p' ? timeProject(n) : timeReference(n);
    std::printf("%.0f\n", nanoseconds);
    return nanoseconds < 0 ? 1 : 0;
}

// Rounds of both sides in turn, each in a process of its own.
void BinaryWriteReadRounds(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    rounds::run(state, [count] { return timeInProcessOfItsOwn('p', count); },
                [count] { return timeInProcessOfItsOwn('r', count); }, "a round did not bring the document back");
    state.counters["own_processes"] = 1;
}

void BinaryVsOwnJson(benchmark::State& state)
{
    BaseRef<BaseArray> tree = adoptRef(makeTree(makeWaypoints(static_cast<int>(state.range(0)))));
    againstOwnJson(state, tree.get());
}

void BinaryCatalogueVsOwnJson(benchmark::State& state)
{
    BaseRef<BaseObject> tree =
        adoptRef(catalogue::newProjectTree(catalogue::document(static_cast<int>(state.range(0)))));
    againstOwnJson(state, tree.get());
}

}  // namespace

BENCHMARK(BinaryWriteReadRounds)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryVsOwnJson)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryCatalogueVsOwnJson)->Arg(250)->Arg(2500)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return rounds::mainWithRounds(argc, argv, kRoundArgument, runRound);
}
