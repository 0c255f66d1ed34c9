#include "app/shell/RunwayFilterController.h"

#include <array>

RunwayFilterController* RunwayFilterController::sharedController()
{
    // Never destroyed: readers on any thread may hold it until exit.
    static RunwayFilterController* const shared = new RunwayFilterController();
    return shared;
}

int RunwayFilterController::getMinimumSizeForSetting(int index) const
{
    static constexpr std::array<int, 10> kFeet = {0, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 7000, 10000};
    return index >= 1 && index < static_cast<int>(kFeet.size()) ? kFeet[static_cast<std::size_t>(index)] : 0;
}
