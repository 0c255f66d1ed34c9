#pragma once

#include <array>

// A fifth-order low-pass in direct form I for one motion axis sampled at
// 100 Hz: unity gain at 0 Hz, about −2 dB at 5 Hz and −50 dB at 10 Hz.
class IirFilter {
public:
    static constexpr int nb = 5, na = 5;

    // The coefficients set, the delay lines zeroed.
    IirFilter() = default;

    // Zeroes the delay lines.
    void reset();
    // The output for the next input x.
    double step(double x);

private:
    static constexpr std::array<double, nb + 1> b_ {0.00427359023679906,  -0.00703310223591352, 0.0044322280128647,
                                                    0.00443222801286472,  -0.00703310223591354, 0.00427359023679906};
    // a[0] is not used: the output's own coefficient is 1.
    static constexpr std::array<double, na + 1> a_ {1.0, -3.88549501493305, 6.14009675314905,
                                                    -4.91624377999186, 1.99050577051503, -0.32551829671167};
    // Past inputs and outputs, newest first.
    std::array<double, nb> xDelay_ {};
    std::array<double, na> yDelay_ {};
};
