/*
 * Turns lifecycle moments into calls on the flight controller, with `kept_` carrying the state
 * from launch to the loaded screens and two flags deciding whether resigning active has any
 * effect.
 */
#include "app/navplan/FlightStateLifecycle.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

bool runsInBackground()
{
    const Ref<NSObject> value =
        NSUserDefaults::standardUserDefaults()->objectForKey(nsString("runInBackground").get());
    const auto* number = dynamic_cast<const NSNumber*>(value.get());
    // A missing setting, or one that is not a number, counts as off.
    return number && number->boolValue();
}

}  // namespace

void FlightStateLifecycle::handle(Moment moment)
{
    switch (moment) {
    case Moment::launch:
        kept_ = FlightController::readPersistentState(FlightController::persistentStatePath().get());
        break;
    case Moment::screensLoaded:
        if (kept_) {
            controller_->setPersistentState(kept_.get());
            if (controller_->flightInProgress())
                controller_->timeController()->displayCurrentFlightAlert();
        }
        kept_ = nullptr;
        screensLoaded_ = true;
        // Comes after `setPersistentState`, so the restore is done before this call switches on
        // writing at changes.
        controller_->setWritesStateOnChange(true);
        break;
    case Moment::resignActive:
        if (screensLoaded_ && !inBackground_ && !runsInBackground())
            persistOrClose();
        break;
    case Moment::enterBackground:
        inBackground_ = true;
        if (!runsInBackground())
            persistOrClose();
        break;
    case Moment::becomeActive:
        inBackground_ = false;
        break;
    case Moment::termination:
        persistOrClose();
        break;
    }
}

void FlightStateLifecycle::persistOrClose()
{
    if (controller_->flightInProgress()) {
        (void)controller_->writePersistentState();
        return;
    }
    // Storing must come before the reset, which would otherwise clear the times and events first.
    controller_->saveFlightIfNeeded();
    controller_->resetTimeAndEvents();
}
