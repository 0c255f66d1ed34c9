/*
 * Keeps the raw samples oldest first and reruns a predict-and-correct pass over them for each new
 * one, so a reading depends on nothing that has left the window.
 */
#include "pelindor/sensors/AlphaBetaFilter.h"

#include <algorithm>

AlphaBetaFilter::AlphaBetaFilter(unsigned size)
    : filterSize_(std::max(size, 1u)), rawSamples_(filterSize_, 0.0), smoothedSamples_(filterSize_, 0.0)
{
}

void AlphaBetaFilter::alpha_beta(double sample)
{
    if (storedSamples_ < filterSize_) {
        rawSamples_[storedSamples_++] = sample;
    } else {
        // With a size of 2, {0, 8} followed by 8 becomes {8, 8}.
        std::rotate(rawSamples_.begin(), rawSamples_.begin() + 1, rawSamples_.end());
        rawSamples_.back() = sample;
    }
    // Starting at the oldest sample makes the first residual 0, so the rate stays 0 there.
    double estimate = rawSamples_[0];
    double rate = 0;
    for (unsigned i = 0; i < storedSamples_; ++i) {
        const double predicted = estimate + rate;
        const double residual = rawSamples_[i] - predicted;
        estimate = predicted + alpha * residual;
        smoothedSamples_[i] = estimate;
        rate += beta * residual;
    }
}

double AlphaBetaFilter::lastValue() const
{
    return storedSamples_ < 2 ? 0 : smoothedSamples_[storedSamples_ - 1];
}

double AlphaBetaFilter::previousValue() const
{
    return storedSamples_ < 2 ? 0 : smoothedSamples_[storedSamples_ - 2];
}
