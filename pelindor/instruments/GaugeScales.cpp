#include "pelindor/instruments/GaugeScales.h"

#include <algorithm>
#include <cmath>

double GaugeScales::rpmSweep(double rpm)
{
    const double fraction = (rpm - kRPMMin) / (kRPMMax - kRPMMin);
    return kRPMSweepDegrees * (std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0));
}
