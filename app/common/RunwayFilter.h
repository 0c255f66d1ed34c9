// RunwayFilter: the runway filter of the map's aerodromes without its
// screen: the choices of minimum runway length (the index is stored under
// "runwaysFilter") and the length each one stands for. Any thread.
#pragma once

#include <string>
#include <vector>

class RunwayFilter {
public:
    // The ten choice texts, index 0 "Display all".
    static const std::vector<std::string>& values();
    // 1 to 9 give 1000, 1500, 2000, 2500, 3000, 4000, 5000, 7000 and 10000;
    // any other index 0, no filter.
    static int getMinimumSizeForSetting(int index);
};
