#include "app/sensors/TimedSampleRing.h"

#include <algorithm>

TimedSampleRing::TimedSampleRing(int capacity) : entries_(static_cast<std::size_t>(std::max(capacity, 0))) {}

void TimedSampleRing::reset()
{
    newest_ = -1;
    count_ = 0;
}

void TimedSampleRing::add(double time, double value)
{
    const int capacity = static_cast<int>(entries_.size());
    if (capacity < 1)
        return;
    if (newest_ >= 0) {
        const double newestTime = entries_[static_cast<std::size_t>(newest_)].first;
        if (time == newestTime)
            return;
        if (time < newestTime)
            reset();
    }
    newest_ = (newest_ + 1) % capacity;
    entries_[static_cast<std::size_t>(newest_)] = {time, value};
    ++count_;
}

bool TimedSampleRing::mean(double& meanTime, double& meanValue) const
{
    const int capacity = static_cast<int>(entries_.size());
    const int n = std::min(capacity, count_);
    if (n < 1)
        return false;
    double timeSum = 0, valueSum = 0;
    for (int i = 0, index = newest_; i < n; ++i, index = (index + capacity - 1) % capacity) {
        timeSum += entries_[static_cast<std::size_t>(index)].first;
        valueSum += entries_[static_cast<std::size_t>(index)].second;
    }
    meanTime = timeSum / n;
    meanValue = valueSum / n;
    return true;
}
