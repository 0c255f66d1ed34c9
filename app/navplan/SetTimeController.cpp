#include "app/navplan/SetTimeController.h"

Ref<SetTimeController> SetTimeController::tempController()
{
    return makeRef<SetTimeController>();
}

void SetTimeController::setDate(Ref<NSDate> date)
{
    date_ = date;
    theNewDate_ = std::move(date);
}
