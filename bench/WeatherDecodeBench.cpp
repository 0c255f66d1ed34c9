// The decoding of the METAR and TAF of 1,000 stations, the most the weather
// source fetches at once, on one core. It must take at most 2 % of the
// 20-second refresh period: 400 µs a station, the "reference_ns" counter, so
// a ratio at or below 1 is within the budget. The "period_s" counter has
// scripts/bench print the share of the period the 1,000 stations take.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pelindor/weather/WeatherObject.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr int kStations = 1000;
constexpr double kRefreshSeconds = 20.0;
constexpr double kBudgetShare = 0.02;
constexpr double kBudgetNanosecondsPerStation = kRefreshSeconds * kBudgetShare * 1e9 / kStations;

struct Report {
    std::string metar;
    std::string taf;
};

// Reports in the forms stations send, from clear to thunderstorms, with
// gusts, runway ranges, change groups and remarks.
std::vector<Report> reports()
{
    static const char* const kConditions[] = {
        "CAVOK", "9999 FEW040", "9999 SCT035 BKN080", "6000 -RA BKN025", "4000 -SHRA SCT015 BKN020CB",
        "2500 BR OVC008", "0800 R24L/1200 FG BKN002", "3000 +TSRA FEW012 BKN015CB", "P6SM FEW250",
        "1/2SM R06/2000FT -FZDZBR OVC003"};
    constexpr int kCount = sizeof kConditions / sizeof kConditions[0];
    std::vector<Report> all;
    for (int i = 0; i < kStations; ++i) {
        char id[5] = {char('A' + i / 676 % 26), char('A' + i / 26 % 26), char('A' + i % 26), 'X', 0};
        const int direction = (i * 37) % 36 * 10 + 10;
        const int speed = 3 + i % 20;
        char metar[256];
        std::snprintf(metar, sizeof metar,
                      "METAR %s 151150Z %03d%02d%sKT %s %02d/%02d Q%d NOSIG RMK AO2 SLP%03d", id, direction, speed,
                      speed > 15 ? "G28" : "", kConditions[i % kCount], 5 + i % 20, i % 9, 995 + i % 37, i % 1000);
        char taf[384];
        std::snprintf(taf, sizeof taf,
                      "TAF %s 151100Z 1512/1612 %03d%02dKT %s TX%02d/1514Z TN%02d/1605Z BECMG 1518/1520 VRB03KT %s "
                      "PROB30 TEMPO 1602/1606 %s FM161000 27015G25KT 9999 SCT030",
                      id, direction, speed, kConditions[(i + 3) % kCount], 10 + i % 15, i % 8,
                      kConditions[(i + 5) % kCount], kConditions[(i + 7) % kCount]);
        all.push_back({metar, taf});
    }
    return all;
}

void WeatherDecode_1000Stations(benchmark::State& state)
{
    BaseAutoreleasePool outer;
    std::vector<BaseString*> metars, tafs;
    for (const Report& report : reports()) {
        metars.push_back(new BaseString(report.metar.c_str()));
        tafs.push_back(new BaseString(report.taf.c_str()));
    }
    int64_t poor = 0;
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        for (int i = 0; i < kStations; ++i) {
            auto* report = new WeatherObject();
            report->parseMetar(metars[i]);
            report->parseTaf(tafs[i]);
            poor += report->getWeatherState() == 3;
            BaseObject::release(report);
        }
    }
    benchmark::DoNotOptimize(poor);
    if (poor == 0)
        state.SkipWithError("no station decoded as poor weather");
    for (int i = 0; i < kStations; ++i) {
        BaseObject::release(metars[i]);
        BaseObject::release(tafs[i]);
    }
    state.SetItemsProcessed(state.iterations() * kStations);
    state.counters["reference_ns"] = kBudgetNanosecondsPerStation;
    state.counters["period_s"] = kRefreshSeconds;
}
BENCHMARK(WeatherDecode_1000Stations)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
