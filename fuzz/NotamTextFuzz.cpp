// Feeds arbitrary texts to the NOTAM store's readers of a message's texts:
// the first byte picks latitude, longitude, a date text or period texts (the
// rest split into texts at newlines). Whatever the text, a coordinate is on
// the earth or the unreadable value, and the bounds of the periods read are
// the earliest start and the latest end of the pairs given back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pelindor/briefing/NotamsDatabase.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

void checkCoordinate(double value, double limit)
{
    if (value != NotamsDatabase::kUnreadableCoordinate && !(value >= -limit && value <= limit))
        std::abort();
}

double pairValue(const BaseArray* periods, uint32_t index, uint32_t side)
{
    auto* pair = dynamic_cast<BaseArray*>(periods->objectAtIndex(index));
    auto* number = dynamic_cast<BaseNumber*>(pair ? pair->objectAtIndex(side) : nullptr);
    if (!pair || pair->count() != 2 || !number)
        std::abort();
    return number->doubleValue();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Unreadable periods are reported; the fuzzer has no use for the lines.
    Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    BaseAutoreleasePool pool;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto* string = new (0) BaseString(text.data(), static_cast<int>(text.size()));
    switch (data[0] % 4) {
    case 0:
        checkCoordinate(NotamsDatabase::parseLatitude(string), 90);
        return 0;
    case 1:
        checkCoordinate(NotamsDatabase::parseLongitude(string), 180);
        return 0;
    case 2:
        (void)NotamsDatabase::parseNotamDate(string);
        return 0;
    default:
        break;
    }
    auto* texts = new (0) BaseArray();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        texts->addObject(new (0) BaseString(text.data() + start, static_cast<int>(end - start)));
    texts->addObject(new (0) BaseString(text.data() + start, static_cast<int>(text.size() - start)));
    const NotamsDatabase::Periods periods = NotamsDatabase::parsePeriods(texts);
    double begin = NotamsDatabase::kNoBegin;
    double end = NotamsDatabase::kNoEnd;
    for (uint32_t i = 0; i < periods.periods->count(); ++i) {
        begin = std::min(begin, pairValue(periods.periods, i, 0));
        end = std::max(end, pairValue(periods.periods, i, 1));
    }
    if (begin != periods.begin || end != periods.end)
        std::abort();
    return 0;
}
