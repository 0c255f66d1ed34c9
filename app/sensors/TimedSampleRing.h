#pragma once

#include <utility>
#include <vector>

// The latest samples (time, value) of one quantity in a ring of fixed
// capacity, and their mean. Times only move forward: a sample at the newest
// time is dropped, an earlier one empties the ring first. Not thread-safe:
// its owner guards it.
class TimedSampleRing {
public:
    explicit TimedSampleRing(int capacity);

    void reset();
    void add(double time, double value);
    // The mean time and value of the latest min(capacity, count) samples;
    // false, leaving both as they were, when the ring is empty.
    [[nodiscard]] bool mean(double& meanTime, double& meanValue) const;
    // Samples added since the last reset (it counts on past the capacity).
    int count() const noexcept { return count_; }

private:
    std::vector<std::pair<double, double>> entries_;
    int newest_ = -1;
    int count_ = 0;
};
