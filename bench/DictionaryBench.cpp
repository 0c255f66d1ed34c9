// BaseDictionary with path keys against std::unordered_map<std::string, ...>:
// the same 44-byte paths inserted, then looked up in a shuffled order.
//
// Insert builds a whole table per iteration, each key made from its bytes
// (a new BaseString, a new std::string). The project's keys are made as its
// readers make them (JSON, binary format): the text in the string's own
// block, as a std::string of this length has its text in one block of its own. Lookup by text hashes the bytes on
// every call on both sides. Lookup by key object uses keys built apart from
// the stored ones, which carry their hash on both sides (a BaseString caches
// its own; the reference's key holds the text and its hash, and its table
// compares hashes before bytes), so each lookup compares bytes and hashes
// nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

#include "InterleavedRounds.h"

namespace {

constexpr int kPathLength = 44;

// Tile-like paths of exactly 44 bytes: "charts/z12/x0001234/y0005678/t0001234.png".
const std::vector<std::string>& paths(size_t count)
{
    static std::vector<std::string> all;
    if (all.size() < count) {
        all.clear();
        all.reserve(count);
        char text[64];
        for (size_t i = 0; i < count; ++i) {
            int length = std::snprintf(text, sizeof text, "charts/z%02zu/x%07zu/y%07zu/tile%07zu.png", 8 + i % 8,
                                       1000 + i / 1024, 3000 + i % 1024, i);
            if (length != kPathLength)
                std::abort();
            all.emplace_back(text, kPathLength);
        }
    }
    return all;
}

// The first `count` paths in a fixed shuffled order.
std::vector<const std::string*> shuffled(size_t count)
{
    const auto& all = paths(count);
    std::vector<const std::string*> order;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i)
        order.push_back(&all[i]);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    return order;
}

BaseObject* sharedValue()
{
    return BaseNull::null();
}

BaseRef<BaseDictionary> projectTable(size_t count)
{
    const auto& all = paths(count);
    auto table = adoptRef(new BaseDictionary());
    for (size_t i = 0; i < count; ++i) {
        auto* key = BaseString::newWithText(all[i].data(), kPathLength);
        table->setObjectForKey(sharedValue(), key);
        BaseObject::release(key);
    }
    return table;
}

std::unordered_map<std::string, BaseObject*> referenceTable(size_t count)
{
    const auto& all = paths(count);
    std::unordered_map<std::string, BaseObject*> table;
    for (size_t i = 0; i < count; ++i)
        table.emplace(all[i], sharedValue());
    return table;
}

void DictionaryInsert_Project(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    paths(count);
    for (auto _ : state) {
        auto table = projectTable(count);
        benchmark::DoNotOptimize(table->count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void DictionaryInsert_Reference(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    paths(count);
    for (auto _ : state) {
        auto table = referenceTable(count);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// Looks every key up once per iteration; `find` tells whether it was found.
template <class Keys, class Find>
void lookUpAll(benchmark::State& state, const Keys& keys, Find find)
{
    for (auto _ : state) {
        size_t found = 0;
        for (const auto& key : keys)
            found += find(key);
        if (found != keys.size())
            state.SkipWithError("a stored path was not found");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

void DictionaryLookup_Project(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    auto table = projectTable(count);
    lookUpAll(state, shuffled(count),
              [&](const std::string* path) { return table->objectForCStringKey(path->c_str()) != nullptr; });
}

void DictionaryLookup_Reference(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    auto table = referenceTable(count);
    lookUpAll(state, shuffled(count), [&](const std::string* path) { return table.find(*path) != table.end(); });
}

// A text with its hash, computed once when the key is made.
struct HashedKey {
    explicit HashedKey(const std::string& path) : text(path), hash(std::hash<std::string>()(path)) {}
    std::string text;
    size_t hash;
};

struct HashedKeyHash {
    size_t operator()(const HashedKey& key) const noexcept { return key.hash; }
};

struct HashedKeyEqual {
    bool operator()(const HashedKey& a, const HashedKey& b) const noexcept
    {
        return a.hash == b.hash && a.text == b.text;
    }
};

// The time of one lookup of every key, in nanoseconds; negative when a
// stored path was not found.
template <class Keys, class Find>
rounds::Side everyKeyOnce(const Keys& keys, Find find)
{
    return [&keys, find] {
        return rounds::timePasses(
            [&] {
                size_t found = 0;
                for (const auto& key : keys)
                    found += find(key);
                return found == keys.size();
            },
            3);
    };
}

// In interleaved rounds: the lookups by key object wait on memory more than
// anything, so the machine's other work weighs on them most.
void DictionaryKeyLookup(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    auto projectTableOfKeys = projectTable(count);
    std::vector<BaseRef<BaseString>> projectKeys;
    for (const std::string* path : shuffled(count))
        projectKeys.push_back(adoptRef(BaseString::newWithText(path->data(), kPathLength)));

    const auto& all = paths(count);
    std::unordered_map<HashedKey, BaseObject*, HashedKeyHash, HashedKeyEqual> referenceTableOfKeys;
    for (size_t i = 0; i < count; ++i)
        referenceTableOfKeys.emplace(HashedKey(all[i]), sharedValue());
    std::vector<HashedKey> referenceKeys;
    for (const std::string* path : shuffled(count))
        referenceKeys.emplace_back(*path);

    rounds::run(state,
                everyKeyOnce(projectKeys,
                             [&](const BaseRef<BaseString>& key) {
                                 return projectTableOfKeys->objectForKey(key) != nullptr;
                             }),
                everyKeyOnce(referenceKeys,
                             [&](const HashedKey& key) {
                                 return referenceTableOfKeys.find(key) != referenceTableOfKeys.end();
                             }),
                "a stored path was not found", {2.0});
    state.SetItemsProcessed(static_cast<int64_t>(count));
}

}  // namespace

BENCHMARK(DictionaryInsert_Project)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DictionaryInsert_Reference)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DictionaryLookup_Project)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DictionaryLookup_Reference)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DictionaryKeyLookup)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
