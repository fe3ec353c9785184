// What the pieces of table recovery share: how far a waveform lies from the
// truncation cells of the given samples, and the shape of one row as the
// synthesis computes it.
#pragma once

#include "core/signal/synthesis.h"

#include <cmath>

namespace tonara::analysis {

constexpr int highest_table_order = 99;

inline double round_to_thousandths(double proportion) { return std::round(proportion * 1000) / 1000; }

// A written sample is the truncation toward zero of the waveform, so the
// waveform lies in [low, high) of its cell: 0 is written for anything in (-1, 1).
inline double cell_low(double given) { return given > 0 ? given : given - 1; }
inline double cell_high(double given) { return given < 0 ? given : given + 1; }

// How far w lies outside [low, high); a sample on the upper edge is outside
// by a hair, not by nothing.
inline double outside_cell(double w, double low, double high)
{
    return w < low ? low - w : w >= high ? w - high + 1e-9 : 0.0;
}

// How far the samples written from a waveform lie outside the given ones.
struct fit
{
    int wrong = 0;        // samples written differently
    double outside = 0.0; // sum of squared distances outside the cells
    double largest = 0.0; // largest |written − given|
    int worst = -1;

    // Fewer samples written wrong first, then nearer to their cells.
    bool better_than(const fit &o) const
    {
        return wrong < o.wrong || (wrong == o.wrong && outside < o.outside);
    }
};

// The fit of wave (sample_count values before truncation) to given.
fit measure_fit(const double *wave, const double *given);

// A row's amplitude before normalisation, as the synthesis scales it.
inline double amplitude_of_row(double proportion) { return full_scale * proportion / 100; }

inline double radians(int phase) { return phase / 360.0 * 2 * written_pi; }

// The angle of sample i in a row of this order and phase.
inline double row_angle(int i, int order, int phase)
{
    return i / double(sample_count) * (2.0 * order) * written_pi + radians(phase);
}

// A row's shape, (sin + 1) / 2, at sample i: its share of the sum per unit of amplitude.
inline double unit_shape(int i, int order, int phase) { return (std::sin(row_angle(i, order, phase)) + 1) * 0.5; }

} // namespace tonara::analysis
