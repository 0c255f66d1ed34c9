#pragma once

#include <mutex>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// What the sensors manager hands a flight recorder: each published fix.
// The recorder of the process makes itself the shared recording; the
// manager attaches it while the setting "enableFlightRecorder" is on.
class FlightRecording : public NSObject {
public:
    // Degrees, seconds since 1970, metres.
    virtual void registerLocationLat(double latitude, double longitude, double timestamp, double altitude,
                                     double hAccuracy, double vAccuracy) = 0;

    // The process's recorder; nil while none exists.
    static Ref<FlightRecording> sharedRecording();
    static void setSharedRecording(Ref<FlightRecording> recording);

private:
    static std::mutex sharedMutex_;
    static Ref<FlightRecording> shared_;
};
