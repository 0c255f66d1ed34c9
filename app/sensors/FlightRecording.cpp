#include "app/sensors/FlightRecording.h"

std::mutex FlightRecording::sharedMutex_;
Ref<FlightRecording> FlightRecording::shared_;

Ref<FlightRecording> FlightRecording::sharedRecording()
{
    std::lock_guard lock(sharedMutex_);
    return shared_;
}

void FlightRecording::setSharedRecording(Ref<FlightRecording> recording)
{
    std::lock_guard lock(sharedMutex_);
    shared_ = std::move(recording);
}
