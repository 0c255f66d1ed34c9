#include "pelindor/audio/PeripheralArea.h"

#include <charconv>

const char* PeripheralArea::className() const { return "PeripheralArea"; }

PeripheralArea* PeripheralArea::areaForFileName(const std::string& fileName)
{
    static constexpr std::string_view kPrefix = "OVH_";
    if (fileName.compare(0, kPrefix.size(), kPrefix) != 0)
        return nullptr;
    size_t dot = fileName.find('.', kPrefix.size());
    if (dot == std::string::npos)
        return nullptr;
    // The whole text between the prefix and the dot must be the number.
    int value = 0;
    const char* first = fileName.data() + kPrefix.size();
    const char* last = fileName.data() + dot;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        value = 0;
    return new PeripheralArea(value, fileName);
}
