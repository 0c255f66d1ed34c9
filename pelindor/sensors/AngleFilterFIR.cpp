#include "pelindor/sensors/AngleFilterFIR.h"

#include <cmath>

AngleFilterFIR::AngleFilterFIR(uint8_t count) : AverageFilterFIR(count) {}

const char* AngleFilterFIR::className() const
{
    return "AngleFilterFIR";
}

void AngleFilterFIR::add(double degrees)
{
    const double previous = samples_[index_];
    const double difference = degrees - previous;
    AverageFilterFIR::add(previous + difference - std::floor((difference + 180) / 360) * 360);
    value_ -= std::floor(value_ / 360) * 360;
    // A tiny negative average folds to 360 - ε, which rounds to 360 itself.
    if (value_ >= 360)
        value_ = 0;
}
