// A waveform of orders up to 99 that truncates to the given samples: where
// table recovery's first estimate of the rows comes from.
#pragma once

#include "core/signal/transform.h"

#include <vector>

namespace tonara::analysis {

// The midpoint of each truncation cell is off by up to half a unit, which
// leaves a fit to the midpoints a few thousandths of a per cent off where the
// fundamental is small; alternately keeping only orders 0..99 and pulling each
// sample back into its cell converges on a waveform inside every cell, far
// closer to the one synthesised.
class band_limited_fit
{
public:
    explicit band_limited_fit(const double *given);

    // Runs the rounds up to `rounds` in all; the spectrum of the result.
    const std::vector<complex_value> &advance_to(int rounds);

private:
    void keep_orders();

    const double *given_;
    std::vector<complex_value> wave_, spectrum_;
    int done_ = 0;
};

} // namespace tonara::analysis
