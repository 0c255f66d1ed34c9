#include "app/aerodata/MovingMapSeam.h"

#include <atomic>

namespace {
std::atomic<MovingMapSeam*> installedSeam{nullptr};
}

MovingMapSeam* MovingMapSeam::installed() noexcept
{
    return installedSeam.load();
}

void MovingMapSeam::install(MovingMapSeam* seam) noexcept
{
    installedSeam.store(seam);
}
