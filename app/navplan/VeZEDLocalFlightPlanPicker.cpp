#include "app/navplan/VeZEDLocalFlightPlanPicker.h"

#include "platform/foundation/NSStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"

Ref<VeZEDLocalFlightPlanPicker> VeZEDLocalFlightPlanPicker::createPicker(const AppContext& context,
                                                                         Ref<NavPlanStore> store)
{
    return makeRef<VeZEDLocalFlightPlanPicker>(context, store ? std::move(store)
                                                              : Ref<NavPlanStore>(NavPlanStore::sharedStore()));
}

VeZEDLocalFlightPlanPicker::VeZEDLocalFlightPlanPicker(const AppContext& context, Ref<NavPlanStore> store)
    : NavplansController(&context, std::move(store), true)
{
    setTitle(localizedNSString(nsString("kRoutePicker").get()));
}
