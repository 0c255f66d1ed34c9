#include "app/aerodata/AircraftPosition.h"

#include <mutex>

namespace {

std::mutex& sourceLock()
{
    static std::mutex lock;
    return lock;
}

AircraftPosition::Source& installed()
{
    static AircraftPosition::Source source;
    return source;
}

} // namespace

void AircraftPosition::setSource(Source source)
{
    std::lock_guard<std::mutex> guard(sourceLock());
    installed() = std::move(source);
}

void AircraftPosition::getLatitude(double& latitude, double& longitude, double& accuracy)
{
    Source source;
    {
        std::lock_guard<std::mutex> guard(sourceLock());
        source = installed();
    }
    latitude = longitude = accuracy = 0;
    if (source)
        static_cast<void>(source(latitude, longitude, accuracy));
}
