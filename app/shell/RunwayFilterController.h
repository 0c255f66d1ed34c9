// RunwayFilterController: the runway-filter setting's controller. So far it
// answers the table of its choices: the minimum runway length, in feet, that
// the setting "runwaysFilter" (an index) stands for.
#pragma once

#include "platform/foundation/NSObject.h"

class RunwayFilterController : public NSObject {
public:
    static RunwayFilterController* sharedController();

    // 1 to 9 give 1000, 1500, 2000, 2500, 3000, 4000, 5000, 7000 and 10000;
    // any other index 0.
    int getMinimumSizeForSetting(int index) const;

private:
    RunwayFilterController() = default;
};
