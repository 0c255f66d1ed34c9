// Feeds arbitrary bytes to the time-zone readers: as a TZif file when the
// first byte is even, as a POSIX rule text otherwise. Whatever is read must
// answer an offset at any moment, from the far past to the far future,
// without crashing or reading past the bytes.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "pelindor/aerodata/PosixTimeZoneRule.h"
#include "pelindor/aerodata/ZoneInfoFile.h"

namespace {

template <typename Zone>
void askAround(const Zone& zone)
{
    constexpr int64_t kMoments[] = {std::numeric_limits<int64_t>::min(), -4'000'000'000'000, -2'000'000'000, 0,
                                    1'700'000'000, 4'000'000'000, 4'000'000'000'000,
                                    std::numeric_limits<int64_t>::max()};
    for (int64_t moment : kMoments)
        (void)zone.offsetAt(moment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        if (auto zone = ZoneInfoFile::parse(bytes))
            askAround(*zone);
    } else if (auto rule = PosixTimeZoneRule::parse(bytes)) {
        askAround(*rule);
    }
    return 0;
}
