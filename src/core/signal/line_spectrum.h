// The harmonics of one period of samples as a measuring plot shows them:
// each order's amplitude and phase, in the terms a harmonic row is entered
// in (per cent of the fundamental, degrees of a sine).
#pragma once

#include <vector>

namespace tonara {

struct spectrum_line
{
    double magnitude = 0.0; // |X| of the order's bin (amplitude · count / 2)
    double level_db = 0.0;  // 20·log10 relative to the fundamental; NaN without one
    double percent = 0.0;   // amplitude in per cent of the fundamental; NaN without one
    double phase = 0.0;     // degrees 0..360 of sin(k·θ + phase), as the table enters it
};

// Highest order a record of count samples (one period) holds.
int highest_order(int count);

// Orders 1..highest (limited to highest_order(count)), index k − 1 for order
// k. A power-of-two count takes one fast transform; other counts a direct sum
// per order.
std::vector<spectrum_line> line_spectrum(const double *samples, int count, int highest);

} // namespace tonara
