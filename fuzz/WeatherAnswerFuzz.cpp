// Feeds arbitrary bytes to the decoding of the weather service's answer, for
// a fixed list of stations (the seeds answer for them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/WeatherReportCheck.h"
#include "pelindor/weather/WeatherSource.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/io/BaseBuffer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setUpWeatherFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    BaseAutoreleasePool pool;
    auto* stationIds = new (0) BaseArray();
    for (const char* id : {"LFMN", "LFMD", "ZZAA", ""})
        stationIds->addObject(BaseString::stringWithCString(id));
    auto* body = new (0) BaseBuffer(data, static_cast<uint32_t>(size));
    BaseDictionary* reports = WeatherSource::reportsFromAnswer(body, stationIds);
    if (!reports)
        return 0;
    // At most one report per station asked for, each named by its key.
    if (reports->count() > stationIds->count())
        std::abort();
    for (BaseDictionary::ConstIterator it(reports); it; it.next()) {
        auto* report = dynamic_cast<WeatherObject*>(it.object());
        if (!report || !stationIds->containsObject(it.key()) || !report->stationId() ||
            !report->stationId()->isEqual(it.key()))
            std::abort();
        checkWeatherReport(report);
    }
    return 0;
}
