#pragma once

#include <cstdint>
#include <vector>

#include "qlx/core/BaseObject.h"

// Moving average of the last N samples (N from 1 to 255). The first sample
// after construction or a reset fills the whole window, so the average starts
// at that sample instead of climbing from zero.
class AverageFilterFIR : public BaseObject {
public:
    // An N of 0 is taken as 1.
    explicit AverageFilterFIR(uint8_t count);
    ~AverageFilterFIR() override;
    const char* className() const override;

    // The next sample is the first again and the average reads 0; the window
    // and the newest position keep their contents.
    virtual void reset();
    virtual void add(double sample);

    // The present average.
    double value() const { return value_; }

protected:
    double value_ = 0;
    double size_;
    bool first_ = true;
    std::vector<double> samples_;
    double sum_ = 0;
    uint8_t count_;
    // Position of the newest sample.
    uint8_t index_ = 0;
};
