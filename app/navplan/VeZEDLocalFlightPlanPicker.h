// The list in which the pilot picks a saved plan to upload to the outside
// flight-plan service: the plan list in selection mode, titled "kRoutePicker";
// the upload sets its owner to receive the chosen plan.
#pragma once

#include "app/navplan/NavplansController.h"

class VeZEDLocalFlightPlanPicker : public NavplansController {
public:
    // A new picker over the shared plan store, or the given one.
    static Ref<VeZEDLocalFlightPlanPicker> createPicker(const AppContext& context, Ref<NavPlanStore> store = nullptr);

    VeZEDLocalFlightPlanPicker(const AppContext& context, Ref<NavPlanStore> store);
};
