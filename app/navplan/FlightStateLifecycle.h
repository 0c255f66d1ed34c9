#pragma once

#include "app/navplan/FlightController.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/Ref.h"

// When the flight state is read, restored, written, stored and reset, as
// the application's lifecycle goes: the shell tells each moment to
// `handle`, the one place these rules live. Main thread.
//
// - launch: reads "State.plist" and keeps it until the screens are loaded;
// - screens loaded: hands the kept state to the flight controller (with the
//   current-flight alert when a flight is then in progress) and from then on
//   changes write "State.plist" (each time of the log at once, the track of
//   a flight in progress within 10 s: FlightController);
// - resigning active (after the screens are loaded, unless in the
//   background), entering the background (both only when "runInBackground"
//   is off) and termination: a flight in progress is written, any other is
//   stored when needed and reset.
class FlightStateLifecycle {
public:
    enum class Moment { launch, screensLoaded, resignActive, enterBackground, becomeActive, termination };

    explicit FlightStateLifecycle(FlightController* controller) : controller_(controller) {}

    void handle(Moment moment);

private:
    void persistOrClose();

    FlightController* const controller_;
    Ref<NSMutableDictionary> kept_;
    bool screensLoaded_ = false;
    bool inBackground_ = false;
};
