#include "pelindor/instruments/DialScales.h"

#include <algorithm>

double DialScales::speedAngle(double value, bool kilometresPerHour)
{
    const double low = speedSectorEnd(kilometresPerHour);
    const double span = speedScaleEnd(kilometresPerHour) - low;
    return value < low ? value / low * 36 : (value - low) / span * 324 + 36;
}

double DialScales::varioAngle(double metresPerSecond, bool metres)
{
    double c = metres ? metresPerSecond * 0.125 : metresPerSecond * kHundredsFeetPerMinute / 20;
    c = std::clamp(c, -1.0, 1.0);
    return c * 36 * 4 - 90;
}
