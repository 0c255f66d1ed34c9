// Feeds arbitrary bytes to the weather source's two documents: the first two
// bytes (little-endian) give the length of the reports file
// "WeatherStationsCache.json", the rest is the favourites file
// "WeatherStations.json"; an empty part leaves its file out. What a source
// reads from them it must save and read back unchanged.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/WeatherReportCheck.h"
#include "pelindor/weather/WeatherSource.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/eventloop/BaseEventLoop.h"

namespace {

std::string folder;

void writePart(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/" + name;
    std::remove(path.c_str());
    if (size == 0)
        return;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

struct ReadBack {
    std::vector<std::string> favourites;
    std::vector<std::string> stations;
};

// The source's favourites and reported stations, each checked.
ReadBack readBack(WeatherSource* source)
{
    ReadBack seen;
    for (BaseArray::ConstIterator it(source->favouriteStations()); it; it.next()) {
        auto* stationId = dynamic_cast<BaseString*>(it.object());
        if (!stationId)
            std::abort();
        seen.favourites.emplace_back(stationId->view());
    }
    for (BaseDictionary::ConstIterator it(source->reports()); it; it.next()) {
        auto* report = dynamic_cast<WeatherObject*>(it.object());
        if (!report || !report->isValid())
            std::abort();
        checkWeatherReport(report);
        seen.stations.emplace_back(it.key()->view());
    }
    std::sort(seen.stations.begin(), seen.stations.end());
    return seen;
}

WeatherSource* makeSource(WeatherStationsCache* cache)
{
    return new WeatherSource(BaseString::stringWithCString(folder.c_str()),
                             BaseString::fromLiteral("http://127.0.0.1:9/weather"), "FuzzPrefix", cache);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setUpWeatherFuzzing();
    BaseEventLoop::mainLoop();
    char pattern[] = "/tmp/weather-documents-fuzz-XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536)
        return 0;
    static WeatherStationsCache* const cache = new WeatherStationsCache();
    const size_t reportsSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    writePart("WeatherStationsCache.json", data + 2, reportsSize);
    writePart("WeatherStations.json", data + 2 + reportsSize, size - 2 - reportsSize);

    BaseAutoreleasePool pool;
    WeatherSource* first = makeSource(cache);
    const ReadBack read = readBack(first);
    if (!first->save())
        std::abort();
    BaseObject::release(first);

    WeatherSource* second = makeSource(cache);
    const ReadBack again = readBack(second);
    BaseObject::release(second);
    if (again.favourites != read.favourites || again.stations != read.stations)
        std::abort();
    return 0;
}
