#include "pelindor/navdocs/DistantSynchronizationTransaction.h"

#include <gtest/gtest.h>

namespace {

TEST(DistantSynchronizationTransactionTest, EachStepMovesAcrossItsOwnBand)
{
    using T = DistantSynchronizationTransaction;
    // A send share of 0.5 puts the sending band at 0.58 to 0.60.
    struct Case {
        int32_t step;
        double share, fraction, expected;
    } cases[] = {
        {T::created, 0.5, 0.7, 0},
        {T::listingLocal, 0.5, 0, 0},
        {T::listingLocal, 0.5, 1, 0.05},
        {T::listingRemote, 0.5, 0.5, 0.10},
        {T::comparing, 0.5, 1, 0.18},
        {T::confirmingDeletions, 0.5, 0, 0.18},
        {T::deletionsConfirmed, 0.5, 1, 0.2},
        {T::deletionsRefused, 0.5, 0, 0.2},
        {T::deletionsRefused, 0.5, 1, 0.58},
        {T::sending, 0.5, 0, 0.58},
        {T::sending, 0.5, 0.5, 0.59},
        {T::sending, 0, 1, 0.22},
        {T::sending, 1, 1, 0.98},
        {T::removingLocal, 0.5, 0, 0.60},
        {T::removingLocal, 0.5, 1, 0.98},
        {T::receiving, 0.5, 0.5, 0.99},
        {10, 0.5, 0.5, 1.0},
        {T::finished, 0.5, 0, 1.0},
        {T::finished, 0.5, 1, 0},
        // Not clamped: a fraction past the end goes past the band.
        {T::receiving, 0.5, 2, 1.02},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(T::progressOfStep(c.step, c.share, c.fraction), c.expected, 1e-9)
            << "step " << c.step << ", share " << c.share << ", fraction " << c.fraction;
}

}  // namespace
