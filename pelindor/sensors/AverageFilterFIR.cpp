#include "pelindor/sensors/AverageFilterFIR.h"

#include <algorithm>

AverageFilterFIR::AverageFilterFIR(uint8_t count)
    : size_(std::max<uint8_t>(count, 1)), samples_(std::max<uint8_t>(count, 1), 0.0),
      count_(std::max<uint8_t>(count, 1))
{
}

AverageFilterFIR::~AverageFilterFIR() = default;

const char* AverageFilterFIR::className() const
{
    return "AverageFilterFIR";
}

void AverageFilterFIR::reset()
{
    first_ = true;
    value_ = 0;
}

void AverageFilterFIR::add(double sample)
{
    if (first_) {
        value_ = sample;
        first_ = false;
        std::fill(samples_.begin(), samples_.end(), sample);
        sum_ = size_ * sample;
        return;
    }
    index_ = index_ + 1 == count_ ? 0 : index_ + 1;
    const double old = samples_[index_];
    samples_[index_] = sample;
    sum_ += sample - old;
    value_ = sum_ / size_;
}
