#pragma once

#include <vector>

// Alpha-beta smoothing over a sliding window of the last N samples: each new
// sample recomputes the whole window from its oldest sample, with a fixed
// position gain alpha and rate gain beta.
class AlphaBetaFilter {
public:
    static constexpr double alpha = 0.25;
    static constexpr double beta = 0.012906584272531064;

    // An N of 0 is taken as 1.
    explicit AlphaBetaFilter(unsigned size);

    void alpha_beta(double sample);
    // The newest smoothed value and the one before it; both 0 while fewer
    // than two samples are stored.
    double lastValue() const;
    double previousValue() const;
    unsigned numberOfSamples() const { return storedSamples_; }

private:
    unsigned filterSize_;
    unsigned storedSamples_ = 0;
    std::vector<double> rawSamples_;
    std::vector<double> smoothedSamples_;
};
