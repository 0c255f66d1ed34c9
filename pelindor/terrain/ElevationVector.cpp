/*
 * Turns a great-circle segment into 1024 heights, each the highest of a run of consecutive
 * sub-samples. loadValues derives the number of sub-samples from the segment's length, then fills
 * the values, the maximum and the gap flag in one walk. valueAt only reads that stored result, so
 * before the first pass it gives 0.
 */
#include "pelindor/terrain/ElevationVector.h"

#include <algorithm>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/GreatCircleWalk.h"

namespace {

constexpr int kSamplesCount = 1024;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kSubSamplesPerNauticalMile = 21.0;

}  // namespace

ElevationVector::ElevationVector(ElevationSampler* sampler)
    : sampler_(retain(sampler)), maxElevation_(ElevationSampler::kNoElevation), values_(kSamplesCount, 0.0f)
{
}

ElevationVector::~ElevationVector()
{
    release(sampler_);
}

void ElevationVector::loadValues(double startLongitude, double startLatitude, double endLongitude,
                                 double endLatitude)
{
    const double segment[4] = {startLatitude, startLongitude, endLatitude, endLongitude};
    if (std::equal(segment, segment + 4, lastSegment_))
        return;
    maxElevation_ = ElevationSampler::kNoElevation;
    missingElevationData_ = false;
    // The limit affects only the sampling density: a segment over 500 NM is still walked from its
    // start, with its 10500 steps further apart.
    distance_ = std::clamp(
        GeoUtilities::distanceBetween(startLatitude, startLongitude, endLatitude, endLongitude) / kMetresPerNauticalMile,
        1.0, 500.0);

    sampler_->lockSampler();
    // 100.02 NM gives 2100 sub-samples and two per value; 10 NM would give 210 and is raised to
    // 1024, so perValue is never 0.
    const unsigned count = std::max(static_cast<unsigned>(distance_ * kSubSamplesPerNauticalMile),
                                    static_cast<unsigned>(kSamplesCount));
    const unsigned perValue = count / kSamplesCount;
    const double step = 1.0 / count;
    // The fraction runs on from one value to the next, so the values cover
    // the segment up to (1024 perValue - 1) / count.
    GreatCircleWalk walk(startLongitude, startLatitude, endLongitude, endLatitude);
    walk.start(0, step);
    for (float& value : values_) {
        // Starting at 0 turns gaps and terrain below sea level into 0; only the flag tells them
        // apart.
        float highest = 0;
        for (unsigned i = 0; i < perValue; ++i) {
            const BasePoint point = walk.next();
            float height = sampler_->elevationAt(point.y, point.x);
            if (height > highest)
                highest = height;
            else if (height == ElevationSampler::kNoElevation)
                missingElevationData_ = true;
        }
        maxElevation_ = std::max(maxElevation_, highest);
        value = highest;
    }
    sampler_->unlockSampler();
    std::copy(segment, segment + 4, lastSegment_);
}

float ElevationVector::valueAt(float fraction) const
{
    // Scaled by 1023 and truncated, so 0.5 reads value 511 and only 1 reaches the last.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    return values_[static_cast<size_t>(fraction * static_cast<float>(kSamplesCount - 1))];
}
