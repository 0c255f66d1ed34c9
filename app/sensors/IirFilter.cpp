#include "app/sensors/IirFilter.h"

#include <algorithm>

void IirFilter::reset()
{
    xDelay_.fill(0);
    yDelay_.fill(0);
}

double IirFilter::step(double x)
{
    double y = b_[0] * x;
    for (int k = 1; k <= nb; ++k)
        y += b_[k] * xDelay_[k - 1];
    std::shift_right(xDelay_.begin(), xDelay_.end(), 1);
    xDelay_[0] = x;
    for (int k = 1; k <= na; ++k)
        y -= a_[k] * yDelay_[k - 1];
    std::shift_right(yDelay_.begin(), yDelay_.end(), 1);
    yDelay_[0] = y;
    return y;
}
