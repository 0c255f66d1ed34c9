#include "app/common/RunwayFilter.h"

#include <array>

const std::vector<std::string>& RunwayFilter::values()
{
    static const std::vector<std::string>& texts = *new std::vector<std::string>{
        "Display all",
        "At least 1000 ft (330 m)",
        "At least 1500 ft (490 m)",
        "At least 2000 ft (660 m)",
        "At least 2500 ft (820 m)",
        "At least 3000 ft (990 m)",
        "At least 4000 ft (1320 m)",
        "At least 5000 ft (1650 m)",
        "At least 7000 ft (2150 m)",
        "At least 10000 ft (3050 m)",
    };
    return texts;
}

int RunwayFilter::getMinimumSizeForSetting(int index)
{
    static constexpr std::array<int, 10> kFeet = {0, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 7000, 10000};
    return index >= 1 && index < static_cast<int>(kFeet.size()) ? kFeet[static_cast<std::size_t>(index)] : 0;
}
