#pragma once

#include <vector>

#include "qlx/core/BaseObject.h"

class ElevationSampler;

// The terrain under one great-circle segment as a fixed number of heights for
// the vertical profiles: the segment is sampled densely (21 points per
// nautical mile, at least one per value) and each value keeps the highest
// terrain of its stretch, never below 0.
class ElevationVector : public BaseObject {
public:
    // Retains the sampler.
    explicit ElevationVector(ElevationSampler* sampler);
    ~ElevationVector() override;

    // Samples the segment, degrees, under the sampler's lock; a segment equal
    // to the last one (exactly) is not sampled again.
    void loadValues(double startLongitude, double startLatitude, double endLongitude, double endLatitude);
    // The value at the fraction of the segment, clamped to 0 ... 1.
    float valueAt(float fraction) const;

    // The highest value of the last pass; kNoElevation before the first.
    float maxElevation() const { return maxElevation_; }
    // Whether the last pass met a position without data; true before the first.
    bool missingElevationData() const { return missingElevationData_; }
    int samplesCount() const { return static_cast<int>(values_.size()); }
    // The last segment's length in nautical miles, limited to 1 ... 500.
    double distance() const { return distance_; }

private:
    ElevationSampler* sampler_;
    double distance_ = 0;
    float maxElevation_;
    bool missingElevationData_ = true;
    std::vector<float> values_;
    double lastSegment_[4] = {0, 0, 0, 0};
};
