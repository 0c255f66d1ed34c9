// Feeds arbitrary text to the METAR and TAF decoder, as both a METAR and a
// TAF, and again behind a report type and station so that the groups reach
// the recognisers past the station's place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/WeatherReportCheck.h"
#include "qlx/core/BaseAutoreleasePool.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setUpWeatherFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    BaseAutoreleasePool pool;
    auto* text = new (0) BaseString(reinterpret_cast<const char*>(data), static_cast<int>(size));
    auto* report = new WeatherObject();
    report->parseMetar(text);
    report->parseTaf(text);
    checkWeatherReport(report);
    report->parseMetar(BaseString::stringWithFormat("METAR LFMN 312320Z %S", text));
    report->parseTaf(BaseString::stringWithFormat("TAF LFMN 312300Z 0100/0124 %S", text));
    checkWeatherReport(report);
    BaseObject::release(report);
    return 0;
}
